#include "driver/create_update.h"

#include "generate/generate.h"
#include "screen/colours.h"
#include "shell/command_lines.h"
#include "shell/run_locks.h"

namespace pk::driver {

namespace {

using namespace screen::colour;

constexpr screen::PlacedText kUpdateRunning[] = {
    {8, 37, blinking(kYellow), "ERROR!"},
    {12, 16, kBrightWhite, "GO.BAT is being created or updated at this moment"},
    {13, 17, kBrightWhite, "by another run of the program in this directory."},
    {15, 22, kBrightWhite, "Please try again when it has finished."},
    {18, 20, kLightGreen, "Press any key to return to the Main Menu"},
};

}  // namespace

std::unique_ptr<dos::FileLock> take_update_lock(const dos::Dos& dos, const std::string& start_dir) {
  return shell::try_take_update_lock(dos, start_dir);
}

std::optional<generate::WrittenGoBat> run_generator(Context& ctx, SharedValues& v,
                                                    const std::function<void()>& when_written) {
  screen::draw_panel(ctx.screen, kRed, kBlue);
  const auto scanner = v.scanner_choice == "CHKDSK" ? shell::Scanner::CHKDSK : shell::Scanner::LD;
  return generate::create_go_bat(ctx, scanner, v.start_dir, v.drive_list, v.scanner_path,
                                 v.current_drive, v.drive_ok, when_written);
}

CreateUpdate create_update(Context& ctx, SharedValues& v) {
  auto lock = take_update_lock(ctx.dos, v.start_dir);
  if (!lock) return CreateUpdate::Busy;
  run_generator(ctx, v, [&] { lock.reset(); });
  return CreateUpdate::Done;
}

void show_update_running(screen::Screen& screen) {
  screen::draw_panel(screen, kRed, kBlue);
  screen::error_beep(screen);
  screen::put_lines(screen, kRed, kUpdateRunning);
  screen::wait_for_key(screen);
}

}  // namespace pk::driver
