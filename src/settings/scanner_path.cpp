#include "settings/scanner_path.h"

#include <string_view>

#include "frame/look.h"
#include "screen/colours.h"
#include "screen/screen.h"
#include "text/ascii.h"

namespace pk::settings {

namespace {

using namespace screen::colour;

constexpr int kPathRow = 15;
constexpr int kPathCol = 28;
// Columns from the path's start to the right edge of the screen.
constexpr std::size_t kPathWidth = screen::kCols - kPathCol + 1;
constexpr char kTriangle = 16;

std::string_view variant_line(shell::Scanner variant) {
  return variant == shell::Scanner::LD ? "the Norton Utilities LD.EXE file:"
                                       : "the MS-DOS CHKDSK Command file:";
}

// "\LD.EXE" or "\CHKDSK.EXE": what the display shows after the typed path.
std::string shown_file_name(shell::Scanner variant) {
  return "\\" + std::string(shell::scanner_file(variant));
}

void draw_entry_screen(screen::Screen& screen, shell::Scanner variant) {
  screen::put_line(screen, 10, 13, kBlue, kCyan,
                   "Please specify the full path, including drive letter, to");
  screen::put_line(screen, 11, 13, kBlue, kCyan, variant_line(variant));
  screen::put_line(screen, kPathRow, 15, blinking(kBrightWhite), kCyan, std::string("TYPE HERE =") + kTriangle);
  screen::put_line(screen, kPathRow, kPathCol, kBrightWhite, kCyan, shown_file_name(variant));
}

// The path and file name on row 15. Too long for the row, its end is shown,
// filling the row to the right edge; otherwise it is shown whole, followed by
// a blank after a Backspace to wipe the character that the last display
// ended in.
void draw_path(screen::Screen& screen, shell::Scanner variant, const std::string& path,
               bool wipe_last) {
  std::string shown = path + shown_file_name(variant);
  if (shown.size() > kPathWidth)
    shown.erase(0, shown.size() - kPathWidth);
  else if (wipe_last && shown.size() < kPathWidth)
    shown += ' ';
  screen::put_line(screen, kPathRow, kPathCol, kBrightWhite, kCyan, shown);
}

constexpr screen::PlacedText kFoundLines[] = {
    {15, 33, kLightGreen, "Path verified!"},
    {18, 27, kLightGreen, "Press any key to continue"},
};

constexpr screen::PlacedText kNotFoundLines[] = {
    {15, 27, kLightGreen, "ERROR: Path/File not found!"},
    {17, 14, kLightGreen, "Press any key to return to the Main Menu. You may want"},
    {18, 14, kLightGreen, "to exit from the program and search your directories"},
    {19, 14, kLightGreen, "before running the Setup / Configuration Program again."},
};

}  // namespace

void enter_scanner_path(Context& ctx, shell::Scanner variant, std::string& scanner_path) {
  draw_entry_screen(ctx.screen, variant);
  scanner_path.clear();
  for (;;) {
    const unsigned char c = text::ascii_upper(ctx.screen.read_key());
    if (c == screen::keys::kEnter) break;
    const bool backspace = c == screen::keys::kBackspace;
    if (backspace) {
      if (!scanner_path.empty()) scanner_path.pop_back();
    } else {
      scanner_path += static_cast<char>(c);
    }
    draw_path(ctx.screen, variant, scanner_path, backspace);
  }
  if (scanner_path.empty()) scanner_path = "\\";
}

void verify_scanner_path(Context& ctx, const gobat::StartDirectory& start_dir,
                         const std::string& scanner_path, SetupAnswer setup_answer,
                         VerificationFlag& verification_flag) {
  screen::put_line(ctx.screen, 9, 31, kBlack, kCyan, "One moment, please");
  screen::put_line(ctx.screen, 11, 33, kBlack, kCyan, "Verifying Path");
  const auto scanner = scanner_of(setup_answer);
  std::string answer;
  ctx.trap.run([&] {
    const std::string probe = start_dir.file(gobat::kProbeName);
    // A path that no command line can carry names no file: not found.
    const auto line = shell::scanner_probe_line(scanner_path, scanner, probe);
    // A path whose drive does not answer is not found either.
    const std::string target = shell::full_name(scanner_path, shell::scanner_file(scanner));
    answer = line ? ctx.shell.probe_exists_in_time(*line, probe, target).value_or("N") : "N";
  });
  if (answer == "Y") {
    screen::put_lines(ctx.screen, kCyan, kFoundLines);
    verification_flag = VerificationFlag::Found;
  } else {
    frame::error_beep(ctx.screen);
    screen::put_lines(ctx.screen, kCyan, kNotFoundLines);
    verification_flag = VerificationFlag::NotFound;
  }
  screen::wait_for_key(ctx.screen);
}

}  // namespace pk::settings
