// The program's entry: the drive table, the terminal, start-up, and the
// main loop until one of the ways out ends the program.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "dos/dos.h"
#include "dos/error.h"
#include "dos/start_directory.h"
#include "process/last_resort.h"
#include "process/signals.h"
#include "process/write_all.h"
#include "driver/command_options.h"
#include "driver/driver.h"
#include "driver/program.h"
#include "driver/setup_command.h"
#include "driver/update.h"
#include "jump/go_command.h"
#include "jump/go_words.h"
#include "jump/completion.h"
#include "jump/home.h"
#include "jump/host_shell_code.h"
#include "jump/recent_home.h"
#include "screen/terminal.h"
#include "settings/settings.h"

namespace {

int run(pk::dos::DosStart dos_start) {
  using namespace pk;
  auto opening = screen::TerminalDevice::open_standard();
  if (!opening.device) {
    std::fprintf(stderr, "pathkite: %s\n", opening.error.c_str());
    return 2;
  }
  process::install_termination_handlers();
  screen::TerminalDevice& terminal = *opening.device;
  driver::Program program(terminal, std::move(dos_start));
  screen::Screen& screen = program.screen;
  driver::SharedValues& values = program.values;
  Context& ctx = program.ctx;

  int status = 0;
  std::string unhandled;
  try {
    program.take_start_dir();
    settings::load_settings(ctx, values.start_dir, values.scanner_choice, values.scanner_path,
                            values.drive_list);
    driver::main_loop(ctx, values);
  } catch (const frame::ProgramEnd& end) {
    status = end.status;
  } catch (const process::Interrupted& interrupted) {
    status = 128 + interrupted.signal;
    // The shell's prompt comes below the screen, as after the exit item.
    screen.move_cursor(screen::kRows, 1);
  } catch (const std::exception& error) {
    // Not the program's own (an allocation that failed, say): unwound, so
    // that what was begun is cleaned up, and reported in one line.
    unhandled = error.what();
    status = 1;
    screen.move_cursor(screen::kRows, 1);
  }
  screen.present();
  terminal.restore();
  if (!unhandled.empty()) process::report_unhandled_error(unhandled.c_str());
  return status;
}

constexpr const char* kRecordAdvice =
    "; set DOSDRIVES for the update, or run Create/Update in the menu to record the drives anew";

// The table in force; an error that names DOSDRIVES.
pk::dos::DriveTable from_environment_named() {
  try {
    return pk::dos::DriveTable::from_environment();
  } catch (const pk::dos::DriveTableError& error) {
    throw pk::dos::DriveTableError(std::string("DOSDRIVES: ") + error.what());
  }
}

// The drive table of the environment, for a jump that compares it with the
// recorded one; nothing when it does not parse.
std::optional<pk::dos::DriveTable> drive_table_in_force() {
  try {
    return pk::dos::DriveTable::from_environment();
  } catch (const pk::dos::DriveTableError&) {
    return std::nullopt;
  }
}

// The go function's call, with what it needs of the process: the drive
// table in force, the skip list, and whether a chooser may open.
int run_go(const pk::driver::CommandOptions& options, const std::string& dir) {
  pk::jump::GoCall call;
  call.home_dir = dir;
  call.words = options.words;
  call.in_force = drive_table_in_force();
  call.here = options.pwd;
  call.command = options.command;
  call.skip = pk::jump::SkipList::in_force();
  call.on_terminal = !options.no_terminal && isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
  // The answer (a directory, the usage) goes out in one write whose failure
  // is the status: a shell must never take a cut directory for success.
  std::ostringstream answer;
  const int status = pk::jump::run_jump(call, answer, std::cerr);
  if (status != 0) {
    pk::process::write_all(STDOUT_FILENO, answer.view());
    return status;
  }
  return pk::process::answer_on_standard_output("pathkite", answer.view());
}

// The directory of GO.BAT for a jump or a completion: the one named, else
// that of the most recent Create/Update; nothing when there is none, which
// a jump says in one line on standard error (Tab offers nothing then).
std::optional<std::string> go_bat_directory(const pk::driver::CommandOptions& options) {
  if (!options.dir.empty()) return options.dir;
  pk::jump::RecentHome recent = pk::jump::recent_home();
  if (recent.dir.empty()) {
    if (options.mode == pk::driver::Mode::Jump) std::fprintf(stderr, "%s\n", recent.error.c_str());
    return std::nullopt;
  }
  return recent.dir;
}

int run_jump(const pk::driver::CommandOptions& options) {
  // The function's own usage needs no GO.BAT.
  if (options.mode == pk::driver::Mode::Jump && pk::jump::read_go_words(options.words).ask == pk::jump::GoAsk::Help)
    return run_go(options, options.dir);
  const auto dir = go_bat_directory(options);
  if (!dir) return options.mode == pk::driver::Mode::Jump ? 1 : 0;
  if (options.mode == pk::driver::Mode::Jump) return run_go(options, *dir);
  return pk::jump::run_complete(*dir, options.words.empty() ? "" : options.words.front(), std::cout);
}

// The drive table of an update: DOSDRIVES when it is set, else the one
// that the last Create/Update recorded beside GO.BAT, so a timer scans the
// drives that the menu scanned; the host's mounts when there is no record.
pk::dos::DriveTable update_drive_table(const pk::dos::WorkingDirectory& here) {
  using pk::dos::DriveTableError;
  if (std::getenv("DOSDRIVES") || here.path.empty()) return from_environment_named();
  const pk::jump::Home home(here.path);
  try {
    if (auto recorded = home.recorded_drives()) return *recorded;
  } catch (const DriveTableError& error) {
    throw DriveTableError(error.what() + std::string(kRecordAdvice));
  }
  return from_environment_named();
}

}  // namespace

int main(int argc, char** argv) {
  pk::process::install_last_resort("pathkite");
  using pk::driver::Mode;
  const pk::driver::CommandOptions options =
      pk::driver::parse_command_options(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.mode) {
    case Mode::Help:
      return pk::process::answer_on_standard_output("pathkite", pk::driver::help_text());
    case Mode::Version:
      return pk::process::answer_on_standard_output("pathkite", pk::driver::version_text());
    case Mode::Usage:
      std::fprintf(stderr, "pathkite: %s\n%s", options.error.c_str(),
                   options.with_usage ? pk::driver::usage_text() : "");
      return 2;
    case Mode::Init:
      return pk::jump::run_init({options.shell, options.command, options.command_given, options.dir});
    case Mode::Jump:
    case Mode::Complete:
      return run_jump(options);
    case Mode::Update:
    case Mode::Setup:
    case Mode::Screens:
      break;
  }
  // The one read of where the process stands and of its DOS PATH: the
  // start-up check and the DOS machine are given them.
  const pk::dos::WorkingDirectory here = pk::dos::process_working_directory();
  pk::dos::DriveTable table;
  try {
    table = options.mode == Mode::Update ? update_drive_table(here) : from_environment_named();
  } catch (const pk::dos::DriveTableError& error) {
    std::fprintf(stderr, "pathkite: %s\n", error.what());
    // An update fails as any of its failures does.
    return options.mode == Mode::Update ? 1 : 2;
  }
  if (const std::string refusal = pk::dos::start_directory_refusal(table, here); !refusal.empty()) {
    if (options.mode != Mode::Screens) {
      // A mode without the screens says what failed and what to do in one
      // line, as for its other failures.
      std::fprintf(stderr, "pathkite: %s\n", pk::dos::one_line(refusal).c_str());
      return options.mode == Mode::Update ? 1 : 2;
    }
    std::fprintf(stderr, "pathkite: %s\n", refusal.c_str());
    return 2;
  }
  pk::dos::DosStart dos_start{std::move(table), here.path, pk::dos::process_search_path()};
  if (options.mode == Mode::Update) return pk::driver::run_update(std::move(dos_start), options.quiet);
  if (options.mode == Mode::Setup) return pk::driver::run_setup(std::move(dos_start), options.scanner, options.drives);
  return run(std::move(dos_start));
}
