#include "driver/driver.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>

#include "dos/error.h"
#include "drives/drive_screens.h"
#include "driver/create_update.h"
#include "driver/main_menu.h"
#include "frame/look.h"
#include "help/help.h"
#include "screen/colours.h"
#include "dos/field_reader.h"
#include "settings/scanner_path.h"
#include "settings/settings.h"
#include "settings/setup_menu.h"
#include "shell/command_lines.h"
#include "shell/run_locks.h"
#include "text/ascii.h"

namespace pk::driver {

namespace {

using namespace screen::colour;

void setup_panel(Context& ctx) { frame::draw_panel(ctx.screen, kCyan, kBlue); }

// The screen of the drive list in force and, when asked for, the drive selection
// menu; then the settings are saved.
void choose_drives_and_save(Context& ctx, SharedValues& v) {
  setup_panel(ctx);
  drives::drive_specification_screen(ctx.screen, v.drive_list, v.drive_answer);
  if (v.drive_answer == drives::DriveAnswer::NewSelections) {
    setup_panel(ctx);
    drives::drive_selection_menu(ctx.screen, v.drive_list);
  }
  settings::save_settings(ctx, v.start_dir, v.scanner_choice, v.scanner_path, v.drive_list,
                          v.setup_answer);
}

void continue_setup(Context& ctx, SharedValues& v) {
  using settings::SetupAnswer;
  switch (v.setup_answer) {
    case SetupAnswer::LD:
    case SetupAnswer::CHKDSK: {
      const auto scanner = settings::scanner_of(v.setup_answer);
      setup_panel(ctx);
      settings::enter_scanner_path(ctx, scanner, v.scanner_path);
      setup_panel(ctx);
      settings::verify_scanner_path(ctx, v.start_dir, v.scanner_path, v.setup_answer,
                                    v.verification_flag);
      if (v.verification_flag != settings::VerificationFlag::Found) return;
      choose_drives_and_save(ctx, v);
      return;
    }
    case SetupAnswer::Keep:
      choose_drives_and_save(ctx, v);
      return;
    case SetupAnswer::None:
      return;
  }
}

void dispatch(Context& ctx, SharedValues& v) {
  switch (v.menu_choice) {
    case 3:
      help::help_guide(ctx.screen);
      return;
    case 2:
      setup_panel(ctx);
      settings::setup_menu(ctx, v.scanner_choice, v.setup_answer);
      return;
    default:
      if (create_update(ctx, v) == CreateUpdate::Busy) show_update_running(ctx.screen);
      return;
  }
}

// One pass of the main loop; false when the menu asked to be shown again.
bool main_pass(Context& ctx, SharedValues& v) {
  frame::draw_title_screen(ctx.screen);
  frame::draw_panel(ctx.screen, kGreen, kBlue);
  main_menu(ctx, v.menu_choice);
  if (v.menu_choice >= 4) return false;
  dispatch(ctx, v);
  continue_setup(ctx, v);
  return true;
}

// The capture file, which CD's redirection should have made. When it is
// missing, the redirection failed; making the file here gives that failure
// its own error (a directory that cannot be written: "Permission denied"),
// which the report then names in place of "File not found".
std::unique_ptr<dos::InputFile> open_capture_file(dos::Dos& dos) {
  try {
    return dos.open_read(gobat::kCaptureName, dos::FileUse::Scratch);
  } catch (const dos::DosError& missing) {
    if (missing.number() != dos::err::kFileNotFound) throw;
    dos.open_write(gobat::kCaptureName, dos::FileUse::Scratch)->close();
    dos.remove_file(gobat::kCaptureName);
    throw;
  }
}

}  // namespace

void capture_start_dir(Context& ctx, gobat::StartDirectory& start_dir) {
  ctx.trap.run([&] {
    // Every run in the directory names its capture alike: the file is this
    // run's alone from its making to its removal.
    const auto scratch_lock = shell::take_scratch_lock(ctx.dos, gobat::StartDirectory(ctx.dos.current_directory()));
    // The capture is made new: whatever has that name goes first (a file
    // left behind, or a link that would lead the redirection elsewhere).
    if (ctx.dos.exists(gobat::kCaptureName)) ctx.dos.remove_file(gobat::kCaptureName);
    ctx.shell.run_command(shell::capture_dir_line());
    std::string captured;
    {
      auto file = open_capture_file(ctx.dos);
      dos::FieldReader reader(*file, dos::FieldReader::kLongestValue);
      // The whole line: on this host a directory name may hold a comma.
      reader.read_line(captured);
    }
    captured.erase(0, captured.find_first_not_of(' '));
    start_dir = gobat::StartDirectory(captured);
    ctx.dos.remove_file(gobat::kCaptureName);
  });
}

void put_start_dir_on_path(dos::Dos& dos, const gobat::StartDirectory& start_dir) {
  const auto same_dir = [&](const std::string& dir) {
    return text::equal_ignoring_ascii_case(dos.full_path(dir), dos.full_path(start_dir.path()));
  };
  if (std::ranges::any_of(dos.search_path(), same_dir)) return;
  dos.append_search_directory(start_dir.path());
}

void main_loop(Context& ctx, SharedValues& v) {
  for (;;) {
    v.setup_answer = settings::SetupAnswer::None;
    // A failure that no operation below handled meets the armed entry here.
    ctx.trap.run([&] {
      while (!main_pass(ctx, v)) {
      }
    });
  }
}

}  // namespace pk::driver
