#pragma once
// The program's command line. Without arguments it is the full-screen
// program; the options select the modes that run without the screens.

#include <optional>
#include <string>
#include <vector>

namespace pk::driver {

enum class Mode {
  Screens,  // no arguments: the full-screen program
  Help,     // --help: the help text on standard output, status 0
  Version,  // --version
  Init,     // --init SHELL [--cmd NAME]: shell code for the go command
  Update,   // --update [--quiet]: Create/Update without the screens
  Setup,    // --setup --scanner LD|CHKDSK --drives LIST: PATHKITE.SET as setup writes it
  Jump,     // --jump [DIR] [--pwd DIR] [--cmd NAME] [--no-terminal] [-- WORD...]: where go leads
  Complete, // --complete [DIR] [-- PREFIX]: labels for the go function's Tab
  Usage,    // anything else: usage on standard error, status 2
};

struct CommandOptions {
  Mode mode = Mode::Screens;
  std::string shell;           // --init: bash, zsh or fish
  std::string command = "go";  // --cmd: the name of the shell function
  bool command_given = false;  // --cmd was on the command line
  bool quiet = false;          // --quiet: no progress on a terminal
  std::string dir;             // --init --dir, --jump, --complete: PATHKITE's directory
                               // (empty: that of the most recent Create/Update)
  std::string scanner;         // --setup: LD or CHKDSK
  std::string drives;          // --setup: letters in their order, each once, or *
  std::vector<std::string> words;  // --jump, --complete: the words after "--"
  std::optional<std::string> pwd;  // --jump --pwd: the shell's directory
  bool no_terminal = false;        // --jump --no-terminal: the function's input or error is no terminal
  std::string error;           // Usage: what was wrong
  bool with_usage = true;      // Usage: the usage text follows the error's line
};

CommandOptions parse_command_options(const std::vector<std::string>& args);

// The usage text, ending in a line feed.
const char* usage_text();
// --help: the usage, then the environment variables, the files and the exit
// statuses, in a few lines.
const char* help_text();
const char* version_text();

}  // namespace pk::driver
