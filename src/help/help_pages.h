#pragma once
// The help text: five topics of fixed pages, kept as constant data.

#include <span>
#include <string_view>

namespace pk::help {

inline constexpr int kHelpTitleRow = 7;
inline constexpr int kHelpPromptRow = 21;

// One line of a page body: the row and column where it starts, and its text.
struct HelpLine {
  int row;
  int col;
  std::string_view text;
};

// The line that closes a page, on the prompt row.
struct HelpPrompt {
  int col;
  std::string_view text;
};

struct HelpPage {
  std::span<const HelpLine> body;
  const HelpPrompt* prompt;
};

struct HelpTopic {
  std::string_view title;
  int title_col;
  std::span<const HelpPage> pages;
};

// Topics 1 to 5, in the order of the help guide menu.
std::span<const HelpTopic> help_topics();

}  // namespace pk::help
