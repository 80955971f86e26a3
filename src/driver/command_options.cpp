/*
 * Turns the argument list into one CommandOptions value and holds the texts for help, usage and
 * version. The first argument picks the mode: --setup, --jump and --complete go to parsers of
 * their own, while the other modes share the loop at the end of parse_command_options. Parsing has
 * no side effects and reports bad input through the returned value, with mode Usage and the reason
 * in error. Values are checked before they are stored, so a result in another mode holds only a
 * shell, function name, scanner or drive list that passed its check.
 */
#include "driver/command_options.h"

#include <algorithm>
#include <array>
#include <string>
#include <optional>
#include <string_view>

#include "text/ascii.h"

namespace pk::driver {

namespace {

constexpr std::array<std::string_view, 3> kShells{"bash", "zsh", "fish"};

// Starts from fresh options, so nothing parsed before the error reaches the caller. with_usage
// keeps its default of true; setup_error is the one that turns it off.
CommandOptions usage_error(std::string what) {
  CommandOptions options;
  options.mode = Mode::Usage;
  options.error = std::move(what);
  return options;
}

// Words the shells give a meaning of their own, and the commands that the
// shell code itself calls: a function of such a name would call itself or
// break the code (a `command` function runs itself for ever).
constexpr std::array<std::string_view, 47> kTakenNames{
    "if",      "then",    "else",   "elif",     "fi",     "case",   "esac",     "for",
    "select",  "while",   "until",  "do",       "done",   "in",     "function", "time",
    "coproc",  "repeat",  "foreach", "end",     "begin",  "and",    "or",       "not",
    "switch",  "return",  "command", "builtin", "local",  "printf", "read",     "complete",
    "compadd", "compdef", "test",   "set",      "count",  "string", "commandline", "cd",
    "eval",    "exec",    "source", "echo",     "functions", "emulate", "typeset"};

// Letters, digits, underscore and dash pass, with no dash in front: "go-2" and "2go" are accepted,
// "-go", "go.x" and "if" are not. The taken names are compared with case, so "IF" passes. Bytes
// above 127 fall outside the ranges and are refused.
bool is_shell_function_name(const std::string& name) {
  if (name.empty() || name[0] == '-') return false;
  if (std::find(kTakenNames.begin(), kTakenNames.end(), name) != kTakenNames.end()) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-';
  });
}

// "--jump [DIR] [--pwd DIR] [--cmd NAME] [--no-terminal] [-- WORD...]" and
// "--complete [DIR] [-- WORD]": what the go function passes, the user's
// words only after "--". Without DIR (DIR never starts with "--"), the
// directory of the most recent Create/Update.
CommandOptions parse_go_function_call(const std::vector<std::string>& args) {
  // Worked example: for --jump /w --no-terminal --pwd /x -- a, DIR moves at to 2, the flag to 3
  // and --pwd with its value to 5, where "--" ends the loop and words becomes the single entry
  // "a". The caller must pass a non-empty list whose first entry is --jump or --complete.
  CommandOptions options;
  options.mode = args[0] == "--jump" ? Mode::Jump : Mode::Complete;
  std::size_t at = 1;
  if (args.size() > 1 && !args[1].starts_with("--")) {
    // An empty DIR is refused because an empty dir in the options already means the directory of
    // the most recent Create/Update.
    if (args[1].empty()) return usage_error(args[0] + " needs a directory");
    options.dir = args[1];
    at = 2;
  }
  // Only --jump takes options here; for --complete the loop is skipped, and an option such as
  // --pwd ends in the unexpected argument error below.
  for (; options.mode == Mode::Jump && at < args.size() && args[at] != "--"; at += 2) {
    if (args[at] == "--no-terminal") {
      options.no_terminal = true;
      // The flag has no value, so this takes back one of the two places that the loop step adds.
      // at is at least 1 here and cannot wrap below zero.
      --at;
    } else if (at + 1 < args.size() && args[at] == "--pwd") {
      options.pwd = args[at + 1];
    } else if (at + 1 < args.size() && args[at] == "--cmd" && is_shell_function_name(args[at + 1])) {
      options.command = args[at + 1];
    } else {
      // at stays on the word that was not accepted, and the check after the loop names it. An
      // option without its value, or --cmd with a name that is_shell_function_name refuses, is
      // therefore reported as an unexpected argument.
      break;
    }
  }
  if (args.size() == at) return options;
  if (args[at] != "--") return usage_error("unexpected argument '" + args[at] + "'");
  // The words are taken as they are, even those that look like options. A "--" with nothing after
  // it gives an empty list, the same as no "--" at all.
  options.words.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  if (options.mode == Mode::Complete && options.words.size() > 1) return usage_error("--complete takes one word");
  return options;
}

// The drive list as the drive selection menu builds it from the same keys:
// letters in upper case, each once in the order first given, or * for all.
std::optional<std::string> setup_drive_list(const std::string& given) {
  // The star counts only when it stands alone. "dcd" becomes "DC", while "C:", "C,D" and "C*" are
  // refused for the character that is no letter.
  if (given == "*") return "*";
  std::string list;
  for (const char c : given) {
    const char letter = text::ascii_upper(c);
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    if (list.find(letter) == std::string::npos) list += letter;
  }
  // An empty value is refused, which lets parse_setup read an empty drives field as an option that
  // was not given.
  if (list.empty()) return std::nullopt;
  return list;
}

// The value after a --setup option, checked.
std::optional<std::string> setup_value(const std::string& option, const std::string& value) {
  // Whatever is not --drives is taken as the scanner, so the caller must let only the two known
  // options through. The scanner is matched without regard to case and stored in upper case: "ld"
  // gives "LD".
  if (option == "--drives") return setup_drive_list(value);
  const std::string scanner = text::ascii_upper(value);
  if (scanner == "LD" || scanner == "CHKDSK") return scanner;
  return std::nullopt;
}

// A refused value of --setup: one line, as for the other failures of a
// set-up made by a script.
CommandOptions setup_error(std::string what) {
  CommandOptions options = usage_error(std::move(what) + " (pathkite --help)");
  options.with_usage = false;
  return options;
}

CommandOptions parse_setup(const std::vector<std::string>& args) {
  CommandOptions options;
  options.mode = Mode::Setup;
  // Arguments are read in pairs of option and value, in either order. When an option is repeated,
  // the last value wins, but an earlier bad one still ends the parse.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    const std::string& option = args[i];
    if (option != "--scanner" && option != "--drives") return setup_error("unexpected argument '" + option + "'");
    if (i + 1 >= args.size()) return setup_error(option + " needs a value");
    const auto value = setup_value(option, args[i + 1]);
    if (!value) {
      return setup_error(option == "--scanner"
                             ? "--scanner: '" + args[i + 1] + "' is neither LD nor CHKDSK"
                             : "--drives: '" + args[i + 1] + "' is not a list of drive letters A to Z, or *");
    }
    (option == "--scanner" ? options.scanner : options.drives) = *value;
  }
  // setup_value never yields an empty string, so an empty field here can only mean that its option
  // was missing.
  if (options.scanner.empty() || options.drives.empty())
    return setup_error("--setup needs --scanner LD|CHKDSK and --drives LIST");
  return options;
}

}  // namespace

CommandOptions parse_command_options(const std::vector<std::string>& args) {
  CommandOptions options;
  if (args.empty()) return options;
  const std::string& first = args[0];
  std::size_t next = 1;
  if (first == "--help" || first == "-h") {
    options.mode = Mode::Help;
  } else if (first == "--version") {
    options.mode = Mode::Version;
  } else if (first == "--init") {
    if (args.size() < 2) return usage_error("--init needs a shell: bash, zsh or fish");
    if (std::find(kShells.begin(), kShells.end(), args[1]) == kShells.end())
      return usage_error("unknown shell '" + args[1] + "': bash, zsh or fish");
    options.mode = Mode::Init;
    options.shell = args[1];
    // The shell's name is used up as well, so the loop below starts after it.
    next = 2;
  } else if (first == "--update") {
    options.mode = Mode::Update;
  } else if (first == "--setup") {
    return parse_setup(args);
  } else if (first == "--jump" || first == "--complete") {
    return parse_go_function_call(args);
  } else {
    return usage_error("unknown option '" + first + "'");
  }
  // The options are tied to their mode: --help and --version accept nothing further, and --quiet
  // after --init is an error.
  for (std::size_t i = next; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options.mode == Mode::Init && arg == "--cmd") {
      if (i + 1 >= args.size()) return usage_error("--cmd needs a name");
      if (!is_shell_function_name(args[i + 1]))
        return usage_error("--cmd: '" + args[i + 1] + "' is not a name a shell function can have");
      // The increment steps over the value, which would otherwise be parsed as the next argument.
      options.command = args[++i];
      // Records that the name was given, since "--cmd go" leaves command equal to its default.
      options.command_given = true;
    } else if (options.mode == Mode::Init && arg == "--dir") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return usage_error("--dir needs a directory");
      options.dir = args[++i];
    } else if (options.mode == Mode::Update && (arg == "--quiet" || arg == "-q")) {
      options.quiet = true;
    } else {
      return usage_error("unexpected argument '" + arg + "'");
    }
  }
  return options;
}

const char* usage_text() {
  return "usage: pathkite                         the full-screen program\n"
         "       pathkite --init bash|zsh|fish [--cmd NAME] [--dir DIR]\n"
         "                                       print the shell code of the go command\n"
         "       pathkite --setup --scanner LD|CHKDSK --drives LIST\n"
         "                                       write PATHKITE.SET here, as setup does\n"
         "       pathkite --update [--quiet]     rescan the drives and rewrite GO.BAT\n"
         "       pathkite --help | --version\n";
}

const char* help_text() {
  // The string is static because the function returns a pointer into it; it is built at the first
  // call and lives until the program ends.
  static const std::string text = std::string(usage_text()) +
      "\n"
      "environment:\n"
      "  DOSDRIVES=C=/;D=/mnt/data  the drive table: LETTER=HOSTDIR joined by ';'\n"
      "                             (--update without it: the drives of PATHKITE.DRV)\n"
      "  DOSPATH=C:\\BIN;D:\\TOOLS    the DOS PATH at start\n"
      "  SCANNER_THREADS=N          the scanners' reading threads, 1 to 256\n"
      "  PATHKITE_STALL=SECONDS     give up a scan that stops growing this long (60)\n"
      "  XDG_STATE_HOME, HOME       go's note of the latest Create/Update's directory:\n"
      "                             ~/.local/state/pathkite/go-bat-directory\n"
      "files, in the directory pathkite is started from:\n"
      "  PATHKITE.SET (the setup), GO.BAT, GO.IDX (its index), PATHKITE.DRV (the\n"
      "  drives of the last scan), PATHKITE.LCK (the lock of Create/Update), and the\n"
      "  scratch files TEMP.FIL, $$$$$$$$.$$$, --------.--- and .*.pathkite-partial-*\n"
      "exit status: 0 done, 1 failed, 2 a usage or start-up error, 3 GO.BAT written\n"
      "  without a drive of the list, unreachable or not answering (--update), 128+N\n"
      "  signal N\n"
      "more: man pathkite\n";
  return text.c_str();
}

// PK_VERSION must be a string literal macro, as it is joined to its neighbours at compile time.
const char* version_text() { return "pathkite " PK_VERSION "\n"; }

}  // namespace pk::driver
