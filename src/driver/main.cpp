// The program's entry: the drive table, the terminal, start-up, and the
// main loop until one of the ways out ends the program.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "dos/dos.h"
#include "dos/start_directory.h"
#include "process/last_resort.h"
#include "process/signals.h"
#include "driver/command_options.h"
#include "driver/driver.h"
#include "driver/program.h"
#include "driver/update.h"
#include "jump/go_command.h"
#include "jump/completion.h"
#include "jump/host_shell_code.h"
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

// The drive table of the environment, for a jump that compares it with the
// recorded one; nothing when it does not parse.
std::optional<pk::dos::DriveTable> drive_table_in_force() {
  try {
    return pk::dos::DriveTable::from_environment();
  } catch (const pk::dos::DriveTableError&) {
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  pk::process::install_last_resort("pathkite");
  using pk::driver::Mode;
  const pk::driver::CommandOptions options =
      pk::driver::parse_command_options(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.mode) {
    case Mode::Help:
      std::fputs(pk::driver::help_text(), stdout);
      return 0;
    case Mode::Version:
      std::fputs(pk::driver::version_text(), stdout);
      return 0;
    case Mode::Usage:
      std::fprintf(stderr, "pathkite: %s\n%s", options.error.c_str(), pk::driver::usage_text());
      return 2;
    case Mode::Init:
      return pk::jump::run_init({options.shell, options.command, options.command_given, options.dir});
    case Mode::Jump:
      return pk::jump::run_jump(options.dir, options.words, drive_table_in_force(), std::cout, std::cerr);
    case Mode::Complete:
      return pk::jump::run_complete(options.dir, options.words.empty() ? "" : options.words.front(), std::cout);
    case Mode::Update:
    case Mode::Screens:
      break;
  }
  pk::dos::DriveTable table;
  try {
    table = pk::dos::DriveTable::from_environment();
  } catch (const pk::dos::DriveTableError& error) {
    std::fprintf(stderr, "pathkite: DOSDRIVES: %s\n", error.what());
    // An update fails as any of its failures does.
    return options.mode == Mode::Update ? 1 : 2;
  }
  // The one read of where the process stands and of its DOS PATH: the
  // start-up check and the DOS machine are given them.
  const pk::dos::WorkingDirectory here = pk::dos::process_working_directory();
  if (const std::string refusal = pk::dos::start_directory_refusal(table, here); !refusal.empty()) {
    if (options.mode == Mode::Update) {
      // An update says what failed and what to do in one line, as for its other failures.
      std::fprintf(stderr, "pathkite: %s\n", pk::dos::one_line(refusal).c_str());
      return 1;
    }
    std::fprintf(stderr, "pathkite: %s\n", refusal.c_str());
    return 2;
  }
  pk::dos::DosStart dos_start{std::move(table), here.path, pk::dos::process_search_path()};
  if (options.mode == Mode::Update) return pk::driver::run_update(std::move(dos_start), options.quiet);
  return run(std::move(dos_start));
}
