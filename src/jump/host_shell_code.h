#pragma once
// The host shells' code that --init prints: the go function and its
// completion, for bash, zsh and fish, and the --init mode itself. The user's words reach pathkite only as quoted
// arguments after "--"; nothing of them is ever read as shell code. A name
// that Tab puts on the line is written for the quote open where it lands.

#include <optional>
#include <string>
#include <string_view>

namespace pk::jump {

struct ShellCodeFor {
  std::string shell;     // bash, zsh or fish
  std::string command;   // the function's name (letters, digits, _ and -)
  std::string program;   // pathkite's own absolute path
  std::string home_dir;  // where PATHKITE keeps its files; empty: that of the
                         // most recent Create/Update, found at each call
};

std::string shell_code(const ShellCodeFor& what);

// A word that the shell reads back as the text: single quotes, with the
// shell's own escapes for a quote (and, in fish, a backslash) inside.
std::string quoted_for(std::string_view shell, std::string_view text);

// The first executable file of that name in the directories of PATH.
std::optional<std::string> program_on_path(std::string_view name, std::string_view path_list);

// What the hidden mode "--init SHELL [--cmd NAME] [--dir DIR]" is asked for.
struct InitRequest {
  std::string shell;
  std::string command;         // the function's name
  bool command_given = false;  // --cmd named it
  std::string dir;             // where PATHKITE keeps its files; empty: that of the
                               // most recent Create/Update, found at each call
};

// --init: the shell code on standard output and status 0; a word on
// standard error when the function would hide a program of the same name.
// Status 2 when pathkite's own path or the directory named cannot be told.
int run_init(const InitRequest& request);

}  // namespace pk::jump
