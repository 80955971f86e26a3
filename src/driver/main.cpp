// The program's entry: the drive table, the terminal, start-up, and the
// main loop until one of the ways out ends the program.

#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/signals.h"
#include "driver/command_options.h"
#include "driver/driver.h"
#include "driver/update.h"
#include "screen/terminal.h"
#include "settings/settings.h"

namespace {

int run(pk::dos::DriveTable table) {
  using namespace pk;
  auto opening = screen::TerminalDevice::open_standard();
  if (!opening.device) {
    std::fprintf(stderr, "pathkite: %s\n", opening.error.c_str());
    return 2;
  }
  dos::install_termination_handlers();
  screen::TerminalDevice& terminal = *opening.device;
  dos::Dos dos(std::move(table));
  screen::Screen screen(terminal);
  shell::Shell shell(dos, screen);
  driver::SharedValues values;
  driver::ErrorTrap trap(screen, values.current_drive, values.drive_ok);
  Context ctx{screen, dos, shell, trap};

  int status = 0;
  try {
    driver::capture_start_dir(ctx, values.start_dir);
    driver::put_start_dir_on_path(dos, values.start_dir);
    settings::load_settings(ctx, values.start_dir, values.scanner_choice, values.scanner_path,
                            values.drive_list);
    driver::main_loop(ctx, values);
  } catch (const driver::ProgramEnd& end) {
    status = end.status;
  } catch (const dos::Interrupted& interrupted) {
    status = 128 + interrupted.signal;
  }
  screen.present();
  terminal.restore();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using pk::driver::Mode;
  const pk::driver::CommandOptions options =
      pk::driver::parse_command_options(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.mode) {
    case Mode::Help:
      std::fputs(pk::driver::usage_text(), stdout);
      return 0;
    case Mode::Version:
      std::fputs(pk::driver::version_text(), stdout);
      return 0;
    case Mode::Usage:
      std::fprintf(stderr, "pathkite: %s\n%s", options.error.c_str(), pk::driver::usage_text());
      return 2;
    case Mode::Init:
      std::fputs("pathkite: not built yet\n", stderr);
      return 2;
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
  if (options.mode == Mode::Update) return pk::driver::run_update(std::move(table), options.quiet);
  return run(std::move(table));
}
