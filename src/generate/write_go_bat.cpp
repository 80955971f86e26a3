// The writing phase: TEMP.FIL, item by item, becomes GO.BAT.

#include <algorithm>
#include <memory>
#include <string>

#include "dos/error.h"
#include "frame/look.h"
#include "generate/generate.h"
#include "generate/listing_rules.h"
#include "gobat/go_bat_format.h"
#include "screen/colours.h"
#include "dos/field_reader.h"
#include "text/numbers.h"

namespace pk::generate {

namespace {

using namespace screen::colour;

constexpr int kProgressRow = 16;
constexpr int kProgressCol = 30;
constexpr int kCountRow = 18;
constexpr int kCountCol = 60;

constexpr screen::PlacedText kWritingLabels[] = {
    {14, 25, kLightGreen, "Currently Writing GO.BAT File"},
    {kProgressRow, 16, kLightGreen, "Directories:  "},
    {kCountRow, 16, kLightGreen, "Total Number of Directories in GO.BAT File: "},
};

// Below the count, where the success screen leaves the panel as it is:
// the directories passed over because their paths are too long and the
// names that the scanners left out, in one line centred
// between the panel's borders (columns 11 to 70).
constexpr int kPassedOverRow = 20;
constexpr int kPanelLeft = 11;
constexpr std::size_t kPanelWidth = 60;

// The blanks cover row 16 from column 14 to 67.
constexpr screen::PlacedText kSuccessScreen[] = {
    {14, 17, kLightGreen, "The GO.BAT file has been successfully created!"},
    {kProgressRow, 14, kLightGreen, "                                                      "},
    {kProgressRow, 22, kBrightWhite, "PRESS ANY KEY TO RETURN TO MAIN MENU"},
};

// The progress field (cleared, then the path text) and the count. The
// screen is presented a few dozen times a second at most, so the display
// follows the items at a stride and always shows the last one at the end:
// drawing every item would only paint cells that nobody sees.
class Progress {
 public:
  explicit Progress(screen::Screen& screen) : screen_(screen) {}

  void item(std::string_view path) {
    ++count_;
    last_path_.assign(path);
    if (count_ % kStride == 1) show();
  }
  void finish() {
    if (count_ > 0) show();
  }
  long count() const { return count_; }

 private:
  static constexpr long kStride = 64;

  void show() {
    field_.assign(progress_text(last_path_));
    field_.resize(kProgressWidth, ' ');
    screen::put_line(screen_, kProgressRow, kProgressCol, kLightGreen, kRed, field_);
    screen_.move_cursor(kCountRow, kCountCol);
    screen_.write_number(count_);
    screen_.present_if_due();
  }

  screen::Screen& screen_;
  long count_ = 0;
  std::string last_path_;
  std::string field_;
};

// The listing, a scratch file of the scan, or nothing when no scan made
// one: a missing listing reads as an empty one.
std::unique_ptr<dos::InputFile> open_listing(dos::Dos& dos, const std::string& name) {
  try {
    return dos.open_read(name, dos::FileUse::Scratch);
  } catch (const dos::DosError& error) {
    if (error.number() != dos::err::kFileNotFound) throw;
    return nullptr;
  }
}

// The longest listing item kept: "Directory " and the longest host path, with
// room to spare. Longer items are read past, so memory stays bounded.
constexpr std::size_t kLongestItem = 8192;

// The next item with its blanks at both ends removed; false at the end.
// Blanks after the last line end leave no item, which ends the listing
// too rather than reading past its end. `cut` tells an item longer than
// the longest kept: what is kept of it is its start, and no whole path.
bool next_item(dos::FieldReader& reader, std::string& item, bool& cut) {
  if (reader.at_end()) return false;
  try {
    reader.read_field(item);
  } catch (const dos::DosError& error) {
    if (error.number() != dos::err::kInputPastEnd) throw;
    return false;
  }
  cut = reader.field_cut();
  item.erase(item.find_last_not_of(' ') + 1);
  item.erase(0, item.find_first_not_of(' '));
  return true;
}

void write_lines(dos::OutputFile& out, const auto& lines) {
  for (std::string_view line : lines) out.write_line(line);
}

// Writes one block per directory item of the listing, showing each, and
// counts the directory items too long to write.
void write_blocks(Context& ctx, shell::Scanner variant, dos::InputFile& listing,
                  dos::OutputFile& go_bat, WrittenGoBat& written) {
  dos::FieldReader reader(listing, kLongestItem);
  Progress progress(ctx.screen);
  PassedOverNames passed_over;
  std::string item;
  std::string block;
  bool cut = false;
  while (next_item(reader, item, cut)) {
    const auto path = directory_path(variant, item);
    if (!path) {
      passed_over.item(item);
      continue;
    }
    if (cut) {
      ++written.too_long;
      continue;
    }
    progress.item(*path);
    block.clear();
    append_block(block, variant, *path);
    go_bat.write(block);
  }
  progress.finish();
  written.directories = progress.count();
  written.names_passed_over = passed_over.count();
}

// A count as the screens write their numbers (no grouping), and its noun.
std::string on_screen(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(text::noun(n, one, many));
}

// Row 20's one line of what was passed over, or nothing.
std::string passed_over_text(const WrittenGoBat& written) {
  const auto too_long = static_cast<std::uint64_t>(written.too_long);
  const auto names = static_cast<std::uint64_t>(written.names_passed_over);
  if (names == 0 && too_long == 0) return {};
  if (names == 0)
    return on_screen(too_long, "Directory Passed Over: Path Too Long", "Directories Passed Over: Paths Too Long");
  if (too_long == 0)
    return on_screen(names, "Name Passed Over: DOS Cannot Carry It", "Names Passed Over: DOS Cannot Carry Them");
  return std::to_string(names + too_long) + " Passed Over: " + on_screen(too_long, "Path", "Paths") + " Too Long, " +
         on_screen(names, "Name", "Names") + " DOS Cannot Carry";
}

void show_passed_over(screen::Screen& screen, const WrittenGoBat& written) {
  std::string text = passed_over_text(written);
  if (text.empty()) return;
  text.resize(std::min(text.size(), kPanelWidth));
  const int col = kPanelLeft + static_cast<int>((kPanelWidth - text.size()) / 2);
  screen::put_line(screen, kPassedOverRow, col, kYellow, kRed, text);
}

}  // namespace

void return_to_start_dir(Context& ctx, const gobat::StartDirectory& start_dir) {
  ctx.shell.run_command(shell::drive_line(start_dir.path()));
  ctx.shell.run_command(shell::cd_line(start_dir.path()));
}

WrittenGoBat write_go_bat(Context& ctx, shell::Scanner variant, const gobat::StartDirectory& start_dir,
                          const std::function<void()>& when_written) {
  screen::put_lines(ctx.screen, kRed, kWritingLabels);
  return_to_start_dir(ctx, start_dir);

  const std::string listing_name = start_dir.listing();
  auto listing = open_listing(ctx.dos, listing_name);
  // Written beside the old GO.BAT and renamed over it only when complete.
  auto go_bat = ctx.dos.open_replace(start_dir.go_bat());
  WrittenGoBat written;
  write_lines(*go_bat, gobat::kHeadLines);
  if (listing) write_blocks(ctx, variant, *listing, *go_bat, written);
  write_lines(*go_bat, gobat::kTrailerLines);
  go_bat->close();
  if (listing) {
    listing.reset();
    ctx.dos.remove_file(listing_name);
  }
  if (when_written) when_written();

  frame::error_beep(ctx.screen);
  screen::put_lines(ctx.screen, kRed, kSuccessScreen);
  show_passed_over(ctx.screen, written);
  screen::wait_for_key(ctx.screen);
  return written;
}

}  // namespace pk::generate
