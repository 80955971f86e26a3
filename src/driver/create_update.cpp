/*
 * Runs the GO.BAT generator for one start-up directory under its update lock. create_update takes
 * the lock, or answers Busy without running anything, then hands run_generator a callback that
 * gives the lock up. The generator calls back into this code, which first notes the directory for
 * the go command and then runs the caller's callback.
 */
#include "driver/create_update.h"

#include "dos/error.h"
#include "frame/look.h"
#include "generate/generate.h"
#include "jump/recent_home.h"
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

// A note that cannot be made fails nothing: GO.BAT is written.
std::optional<std::string> note_start_dir(const Context& ctx, const SharedValues& v) {
  // Only a DosError becomes a message for the caller; other exceptions pass through.
  try {
    return jump::note_recent_home(ctx.dos.host_path(v.start_dir.path()));
  } catch (const dos::DosError& error) {
    return dos::error_message(error.number());
  }
}

}  // namespace

std::unique_ptr<dos::FileLock> take_update_lock(const dos::Dos& dos, const gobat::StartDirectory& start_dir) {
  return shell::try_take_update_lock(dos, start_dir);
}

generate::CreateOutcome run_generator(Context& ctx, SharedValues& v, const std::function<void()>& when_written,
                                      std::optional<std::string>* not_noted) {
  frame::draw_panel(ctx.screen, kRed, kBlue);
  return generate::create_go_bat(ctx, shell::scanner_named(v.scanner_choice), v.start_dir, v.drive_list,
                                 v.scanner_path, v.current_drive, v.drive_ok, [&] {
                                   // The note comes before when_written, so create_update still
                                   // holds the lock while the note is made. not_noted is set only
                                   // if this callback runs.
                                   const auto failure = note_start_dir(ctx, v);
                                   if (not_noted) *not_noted = failure;
                                   if (when_written) when_written();
                                 });
}

CreateUpdate create_update(Context& ctx, SharedValues& v) {
  auto lock = take_update_lock(ctx.dos, v.start_dir);
  if (!lock) return CreateUpdate::Busy;
  // The callback releases the lock early; if it never runs, or an exception leaves this function,
  // the unique_ptr releases it on the way out.
  run_generator(ctx, v, [&] { lock.reset(); });
  return CreateUpdate::Done;
}

void show_update_running(screen::Screen& screen) {
  frame::draw_panel(screen, kRed, kBlue);
  frame::error_beep(screen);
  screen::put_lines(screen, kRed, kUpdateRunning);
  screen::wait_for_key(screen);
}

}  // namespace pk::driver
