// The writing phase: TEMP.FIL, item by item, becomes GO.BAT.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "dos/error.h"
#include "frame/look.h"
#include "generate/generate.h"
#include "generate/listing_follower.h"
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

  // After each directory written: the count so far and its path.
  void item(long count, std::string_view path) {
    if (count % kStride == 1) show(count, path);
  }
  void finish(long count, std::string_view path) {
    if (count > 0) show(count, path);
  }
  void show(long count, std::string_view path) {
    field_.assign(progress_text(path));
    field_.resize(kProgressWidth, ' ');
    screen::put_line(screen_, kProgressRow, kProgressCol, kLightGreen, kRed, field_);
    screen_.move_cursor(kCountRow, kCountCol);
    screen_.write_number(count);
    screen_.present_if_due();
  }

 private:
  static constexpr long kStride = 64;

  screen::Screen& screen_;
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

void write_lines(dos::OutputFile& out, const auto& lines) {
  for (std::string_view line : lines) out.write_line(line);
}

WrittenGoBat written_from(const ListingBlocks& blocks) {
  WrittenGoBat written;
  written.directories = blocks.directories;
  written.too_long = blocks.too_long;
  written.names_passed_over = blocks.passed_over.count();
  return written;
}

// Writes one block per directory item of the listing, showing each, and
// counts the directory items too long to write.
WrittenGoBat write_blocks(Context& ctx, shell::Scanner variant, dos::InputFile& listing, dos::OutputFile& go_bat) {
  dos::FieldReader reader(listing, kLongestItem);
  Progress progress(ctx.screen);
  ListingBlocks blocks;
  std::string item;
  std::string block;
  bool cut = false;
  while (next_item(reader, item, cut)) {
    block.clear();
    if (!blocks.take(variant, item, cut, block)) continue;
    progress.item(blocks.directories, blocks.last_path);
    go_bat.write(block);
  }
  progress.finish(blocks.directories, blocks.last_path);
  return written_from(blocks);
}

// GO.BAT from the listing as the scans left it, put in place; the listing
// goes once it is read.
WrittenGoBat write_from_listing(Context& ctx, shell::Scanner variant, const gobat::StartDirectory& start_dir) {
  const std::string listing_name = start_dir.listing();
  auto listing = open_listing(ctx.dos, listing_name);
  // Written beside the old GO.BAT and renamed over it only when complete.
  auto go_bat = ctx.dos.open_replace(start_dir.go_bat());
  WrittenGoBat written;
  write_lines(*go_bat, gobat::kHeadLines);
  if (listing) written = write_blocks(ctx, variant, *listing, *go_bat);
  write_lines(*go_bat, gobat::kTrailerLines);
  go_bat->close();
  if (listing) {
    listing.reset();
    ctx.dos.remove_file(listing_name);
  }
  return written;
}

// GO.BAT as the follower wrote it during the scans, put in place, with the
// progress shown while it writes the listing's last items; nothing when it
// could not, and nothing is put in place then.
std::optional<WrittenGoBat> write_as_followed(Context& ctx, const gobat::StartDirectory& start_dir,
                                              ListingFollower& follower) {
  Progress progress(ctx.screen);
  const auto made = follower.put_go_bat_in_place([&](long count, std::string_view path) {
    if (count > 0) progress.show(count, path);
  });
  if (!made) return std::nullopt;
  progress.finish(made->blocks.directories, made->blocks.last_path);
  if (made->listing_read) ctx.dos.remove_file(start_dir.listing());
  return written_from(made->blocks);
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
                          const std::function<void()>& when_written, ListingFollower* follower) {
  screen::put_lines(ctx.screen, kRed, kWritingLabels);
  return_to_start_dir(ctx, start_dir);

  std::optional<WrittenGoBat> followed;
  if (follower) followed = write_as_followed(ctx, start_dir, *follower);
  const WrittenGoBat written = followed ? *followed : write_from_listing(ctx, variant, start_dir);
  if (when_written) when_written();

  frame::error_beep(ctx.screen);
  screen::put_lines(ctx.screen, kRed, kSuccessScreen);
  show_passed_over(ctx.screen, written);
  screen::wait_for_key(ctx.screen);
  return written;
}

}  // namespace pk::generate
