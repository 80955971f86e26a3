// The program's entry: the drive table, the terminal, start-up, and the
// main loop until one of the ways out ends the program.

#include <cstdio>

#include "dos/dos.h"
#include "dos/signals.h"
#include "driver/driver.h"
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

int main() {
  pk::dos::DriveTable table;
  try {
    table = pk::dos::DriveTable::from_environment();
  } catch (const pk::dos::DriveTableError& error) {
    std::fprintf(stderr, "pathkite: DOSDRIVES: %s\n", error.what());
    return 2;
  }
  return run(std::move(table));
}
