#pragma once
// The words after the go function's name: a name, a chooser (-i), the
// function's usage (-h, --help), GO.BAT's syntax reminder (no word), or a
// usage error. One name a call; "--" ends the options, so -NAME is reached
// as go -- -NAME.

#include <string>
#include <string_view>
#include <vector>

namespace pk::jump {

enum class GoAsk { Reminder, Help, Jump, Choose, Usage };

struct GoWords {
  GoAsk ask = GoAsk::Reminder;
  std::string text;     // Jump: the name; Choose: the text typed first (UTF-8)
  std::string problem;  // Usage: what is wrong
};

GoWords read_go_words(const std::vector<std::string>& words);

// The function's own usage, under its name.
std::string go_usage(std::string_view command);

}  // namespace pk::jump
