#include "driver/driver.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "dos/error.h"
#include "drives/drive_screens.h"
#include "driver/create_update.h"
#include "driver/main_menu.h"
#include "help/help.h"
#include "screen/colours.h"
#include "dos/field_reader.h"
#include "settings/scanner_path.h"
#include "settings/settings.h"
#include "settings/setup_menu.h"
#include "shell/command_lines.h"
#include "shell/run_locks.h"
#include "text/ascii.h"
#include "text/cp437.h"

namespace pk::driver {

namespace {

constexpr const char* kCaptureFile = "$$$$$$$$.$$$";

using namespace screen::colour;

void setup_panel(Context& ctx) { screen::draw_panel(ctx.screen, kCyan, kBlue); }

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
      const auto scanner =
          v.setup_answer == SetupAnswer::LD ? shell::Scanner::LD : shell::Scanner::CHKDSK;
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
  screen::draw_title_screen(ctx.screen);
  screen::draw_panel(ctx.screen, kGreen, kBlue);
  main_menu(ctx, v.menu_choice);
  if (v.menu_choice >= 4) return false;
  dispatch(ctx, v);
  continue_setup(ctx, v);
  return true;
}

// Why DOS cannot name the directory, or empty when it can: the names must be
// DOS names, the command lines must carry the path whole, and the capture
// (which drops the blanks at the end of the line) must read it back as it is.
std::string why_not_nameable(const dos::DriveTable& drives, std::string_view host_dir) {
  const dos::HostNaming naming = dos::name_host_path(drives, host_dir);
  if (!naming.dos_path) return naming.why_not;
  const std::string& dos_dir = *naming.dos_path;
  if (dos_dir.find('"') != std::string::npos) return "its name holds a double quote";
  if (!shell::carries_whole(dos_dir)) return "its name holds a control character (a line feed, a carriage return, a Tab)";
  if (dos_dir.back() == ' ') return "its name ends in a blank, which DOS drops";
  return {};
}

// A host path as it can be shown on standard error: bytes that would act on
// the terminal, and any that are not UTF-8 text, as \xNN.
std::string shown(std::string_view host_path) {
  std::string out;
  char code[5];
  for (std::size_t i = 0; i < host_path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(host_path[i]);
    const std::size_t length = text::utf8_sequence_length(host_path.substr(i));
    bool printable = length > 0 && byte >= 0x20 && byte != 0x7F;
    // U+0080 to U+009F are control characters too.
    if (printable && byte == 0xC2 && static_cast<unsigned char>(host_path[i + 1]) < 0xA0) printable = false;
    if (!printable) {
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
      continue;
    }
    out.append(host_path.substr(i, length));
    i += length - 1;
  }
  return out;
}

// A DOSDRIVES value with one more drive, for the given directory, when it can
// be written as one; empty when it cannot.
std::string drive_entry_example(const dos::DriveTable& drives, std::string_view host_dir) {
  const std::string dosdrives = drives.to_dosdrives();
  const bool plain = shown(host_dir) == host_dir && host_dir.find_first_of("';") == std::string_view::npos &&
                     dosdrives.find('\'') == std::string::npos && drives.fits_dosdrives();
  if (!plain) return {};
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (!drives.has(letter)) return "DOSDRIVES='" + dosdrives + ";" + letter + "=" + std::string(host_dir) + "'";
  }
  return {};
}

}  // namespace

std::string start_directory_refusal(const dos::DriveTable& drives, const dos::WorkingDirectory& start) {
  if (start.error != 0) {
    return std::string("cannot work in the directory it was started from: ") + std::strerror(start.error) + ".\n" +
           "Start it again from a directory that exists.";
  }
  return start_directory_refusal(drives, start.path);
}

std::string start_directory_refusal(const dos::DriveTable& drives, std::string_view host_dir) {
  const std::string why = why_not_nameable(drives, host_dir);
  if (why.empty()) return {};
  std::string text = "cannot work in the directory it was started from, " + shown(host_dir) + ": " + why + ".\n";
  text += "Start it from a directory that DOS can name, or make this directory a drive of its own with a "
          "DOSDRIVES entry";
  const std::string example = drive_entry_example(drives, host_dir);
  text += example.empty() ? "." : ", for example " + example + ".";
  return text;
}

namespace {

// The capture file, which CD's redirection should have made. When it is
// missing, the redirection failed; making the file here gives that failure
// its own error (a directory that cannot be written: "Permission denied"),
// which the report then names in place of "File not found".
std::unique_ptr<dos::InputFile> open_capture_file(dos::Dos& dos) {
  try {
    return dos.open_read(kCaptureFile, dos::FileUse::Scratch);
  } catch (const dos::DosError& missing) {
    if (missing.number() != dos::err::kFileNotFound) throw;
    dos.open_write(kCaptureFile, dos::FileUse::Scratch)->close();
    dos.remove_file(kCaptureFile);
    throw;
  }
}

}  // namespace

void capture_start_dir(Context& ctx, std::string& start_dir) {
  ctx.trap.run([&] {
    // Every run in the directory names its capture alike: the file is this
    // run's alone from its making to its removal.
    const auto scratch_lock = shell::take_scratch_lock(ctx.dos, ctx.dos.current_directory());
    // The capture is made new: whatever has that name goes first (a file
    // left behind, or a link that would lead the redirection elsewhere).
    if (ctx.dos.exists(kCaptureFile)) ctx.dos.remove_file(kCaptureFile);
    ctx.shell.run_command(shell::capture_dir_line());
    {
      auto file = open_capture_file(ctx.dos);
      dos::FieldReader reader(*file, dos::FieldReader::kLongestValue);
      // The whole line: on this host a directory name may hold a comma.
      reader.read_line(start_dir);
    }
    start_dir.erase(0, start_dir.find_first_not_of(' '));
    ctx.dos.remove_file(kCaptureFile);
  });
}

void put_start_dir_on_path(dos::Dos& dos, const std::string& start_dir) {
  const auto same_dir = [&](const std::string& dir) {
    return text::equal_ignoring_ascii_case(dos.full_path(dir), dos.full_path(start_dir));
  };
  if (std::ranges::any_of(dos.search_path(), same_dir)) return;
  dos.append_search_directory(start_dir);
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
