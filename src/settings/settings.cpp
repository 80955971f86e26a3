#include "settings/settings.h"

#include <algorithm>
#include <memory>

#include "frame/look.h"
#include "screen/colours.h"
#include "dos/field_reader.h"
#include "shell/command_lines.h"
#include "gobat/program_files.h"

namespace pk::settings {

namespace {

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

bool scanner_choice_valid(const std::string& choice) {
  return choice == "LD" || choice == "CHKDSK";
}

// One letter or "*", or two or more letters.
bool drive_list_valid(const std::string& drives) {
  if (drives == "*") return true;
  return !drives.empty() && std::all_of(drives.begin(), drives.end(), is_upper_letter);
}

bool settings_file_exists(Context& ctx, const gobat::StartDirectory& start_dir) {
  std::string answer;
  ctx.trap.run([&] {
    // The probe lands in the current directory, which at start-up is the
    // start-up directory.
    answer = ctx.shell.probe_exists(shell::settings_probe_line(start_dir), gobat::kProbeName);
  });
  return answer != "N";
}

bool at_end(Context& ctx, dos::FieldReader& reader) {
  bool end = true;
  ctx.trap.run([&] { end = reader.at_end(); });
  return end;
}

// Passes of three fields while the file lasts; a read past the end leaves
// its value as it was and the next read goes on.
void read_passes(Context& ctx, dos::FieldReader& reader, std::string& choice, std::string& path,
                 std::string& drives) {
  while (!at_end(ctx, reader)) {
    for (std::string* value : {&choice, &path, &drives})
      ctx.trap.run([&] { reader.read_field(*value); });
  }
}

using namespace screen::colour;

constexpr screen::PlacedText kNoticeLines[] = {
    {8, 32, kYellow, "IMPORTANT NOTICE"},
    {11, 19, kBrightWhite, "Please run the Setup/Configuration Program"},
    {13, 16, kBrightWhite, "before attempting to create or update the GO.BAT"},
    {15, 18, kBrightWhite, "file. The Setup/Configuration Program may be"},
    {17, 21, kBrightWhite, "accessed from the Main Menu (Option 2)."},
    {20, 27, kLightGreen, "Press any key to continue."},
};

}  // namespace

bool settings_valid(const std::string& choice, const std::string& path,
                    const std::string& drives) {
  return scanner_choice_valid(choice) && !path.empty() && drive_list_valid(drives);
}

void load_settings(Context& ctx, const gobat::StartDirectory& start_dir, std::string& scanner_choice,
                   std::string& scanner_path, std::string& drive_list) {
  if (!settings_file_exists(ctx, start_dir)) {
    show_important_notice(ctx.screen);
    return;
  }
  std::unique_ptr<dos::InputFile> file;
  ctx.trap.run([&] { file = ctx.dos.open_read(start_dir.settings()); });
  ctx.trap.arm(frame::TrapEntry::EndOfFile);
  if (file) {
    // However large the file (or whatever it holds), a value stays bounded.
    dos::FieldReader reader(*file, dos::FieldReader::kLongestValue);
    read_passes(ctx, reader, scanner_choice, scanner_path, drive_list);
    file.reset();
  }
  if (!settings_valid(scanner_choice, scanner_path, drive_list)) show_important_notice(ctx.screen);
}

void show_important_notice(screen::Screen& screen) {
  frame::draw_title_screen(screen);
  frame::draw_panel(screen, kBlue, kBlue);
  screen.play_tone(600, 5);
  screen::put_lines(screen, kBlue, kNoticeLines);
  screen::wait_for_key(screen);
}

void save_settings(Context& ctx, const gobat::StartDirectory& start_dir, std::string& scanner_choice,
                   const std::string& scanner_path, const std::string& drive_list,
                   SetupAnswer setup_answer) {
  apply_setup_answer(setup_answer, scanner_choice);
  // Written beside the old file and renamed over it, so that a failure on
  // the way leaves the old file whole and no part-written one behind.
  ctx.trap.run([&] {
    auto out = ctx.dos.open_replace(start_dir.settings());
    out->write_line(scanner_choice);
    out->write_line(scanner_path);
    out->write_line(drive_list);
    out->close();
  });
}

}  // namespace pk::settings
