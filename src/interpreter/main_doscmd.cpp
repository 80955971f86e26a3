// doscmd: the command interpreter on its own. "doscmd" is an interactive
// prompt (lines from a pipe are read and shown after the prompt, as DOS
// shows them); "doscmd /C LINE" runs one line: status 0 when it ran, 1 when
// it could not, 2 for a malformed drive table, a start-up directory that
// DOS cannot name, or usage. --help and --version answer on standard
// output with status 0.

#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "text/cp437.h"
#include "dos/dos.h"
#include "gobat/label_index.h"
#include "interpreter/interpreter.h"
#include "dos/start_directory.h"
#include "process/last_resort.h"
#include "process/signals.h"
#include "process/write_all.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kSignalBase = 128;

// The line after /C: the rest of its own argument and every later one.
std::string command_line(int argc, char** argv) {
  std::string line = std::string(argv[1]).substr(2);
  for (int i = 2; i < argc; ++i) {
    if (!line.empty()) line += ' ';
    line += argv[i];
  }
  return pk::text::utf8_to_cp437_lenient(line);
}

bool is_run_switch(const char* arg) { return (arg[0] == '/') && (arg[1] == 'C' || arg[1] == 'c'); }

constexpr const char* kUsage =
    "usage: doscmd                  the DOS prompt, on the terminal or reading a pipe\n"
    "       doscmd /C command line  run one command line\n"
    "       doscmd --help | --version\n";

constexpr const char* kHelpDetails =
    "\n"
    "environment:\n"
    "  DOSDRIVES=C=/;D=/mnt/data  the drive table: LETTER=HOSTDIR joined by ';'\n"
    "  DOSPATH=C:\\BIN;D:\\TOOLS    the DOS PATH at start\n"
    "exit status: 0 done, 1 the /C line could not run, 2 a usage error, a\n"
    "  malformed DOSDRIVES or a start-up directory that DOS cannot name,\n"
    "  128+N ended by signal N\n"
    "more: man doscmd\n";

// --help (-h, /?) and --version answer on standard output; nothing when the
// argument asks for neither.
std::optional<int> answer_request(const std::string_view arg) {
  if (arg == "--help" || arg == "-h" || arg == "/?") {
    return pk::process::answer_on_standard_output("doscmd", std::string(kUsage) + kHelpDetails);
  }
  if (arg == "--version") return pk::process::answer_on_standard_output("doscmd", "doscmd " PK_VERSION "\n");
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pk::dos;
  pk::process::install_last_resort("doscmd");
  pk::process::note_standard_terminal();
  if (argc > 1 && !is_run_switch(argv[1])) {
    if (argc == 2)
      if (const auto status = answer_request(argv[1])) return *status;
    std::cerr << kUsage;
    return kUsageError;
  }
  DriveTable drives;
  try {
    drives = DriveTable::from_environment();
  } catch (const DriveTableError& error) {
    std::cerr << "doscmd: DOSDRIVES: " << error.what() << '\n';
    return kUsageError;
  }
  // Started in a directory that DOS cannot name, it works nowhere else.
  const WorkingDirectory here = process_working_directory();
  if (const std::string refusal = start_directory_refusal(drives, here); !refusal.empty()) {
    std::cerr << "doscmd: " << one_line(refusal) << '\n';
    return kUsageError;
  }
  pk::process::install_termination_handlers();
  Dos dos({std::move(drives), here.path, process_search_path()});
  TerminalConsole console;
  Interpreter interpreter(dos, console);
  // GO NAME finds its label through the index that the program keeps
  // beside GO.BAT.
  interpreter.set_index_opener(&pk::gobat::open_go_bat_index);
  try {
    if (argc > 1) return interpreter.run_line(command_line(argc, argv)) ? 0 : 1;
    const bool at_terminal = isatty(STDIN_FILENO);
    interpreter.set_input_echo(!at_terminal);
    std::optional<pk::process::InterruptKeyCancels> interrupt_key;
    if (at_terminal) interrupt_key.emplace();
    interpreter.run_prompt(std::cin);
  } catch (const pk::process::Interrupted& interrupted) {
    return kSignalBase + interrupted.signal;
  }
  return 0;
}
