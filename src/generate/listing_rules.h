#pragma once
// Which items of the listing name a directory, and the block of GO.BAT that
// each of them becomes.

#include <optional>
#include <string>
#include <string_view>

#include "dos/field_reader.h"
#include "shell/command_lines.h"

namespace pk::generate {

// The path text of a directory item, or nothing for every other item. The
// item has already lost its blanks at both ends.
std::optional<std::string_view> directory_path(shell::Scanner variant, std::string_view item);

// The scanners' own count of the names that they left out of the listing
// (names that DOS cannot carry, labels of GO.BAT's own), summed over the
// drives from the line that ends each report: "     5 names passed over"
// (LD) or "       1,234 names passed over" (CHKDSK), which the field
// reader gives as the items "1" and "234 names passed over". A listing of
// a scanner that writes no such line counts none.
class PassedOverNames {
 public:
  // Each item of the listing that names no directory, in order.
  void item(std::string_view item);
  long count() const { return count_; }

 private:
  std::string groups_;  // the digits before the commas of the line so far
  long count_ = 0;
};

// The longest listing item kept: "Directory " and the longest host path, with
// room to spare. Longer items are read past, so memory stays bounded.
inline constexpr std::size_t kLongestItem = 8192;

// The next item with its blanks at both ends removed; false at the end.
// Blanks after the last line end leave no item, which ends the listing
// too rather than reading past its end. `cut` tells an item longer than
// the longest kept: what is kept of it is its start, and no whole path.
bool next_item(dos::FieldReader& reader, std::string& item, bool& cut);

// The listing's items, in order, as GO.BAT's blocks, and what was counted
// on the way: the directories written, those whose paths are too long for
// a line, the names that the scanners left out, and the last path written.
struct ListingBlocks {
  // Appends the block of an item that names a directory to `block` and
  // says true; counts any other item, and says false.
  bool take(shell::Scanner variant, std::string_view item, bool cut, std::string& block);

  long directories = 0;
  long too_long = 0;
  PassedOverNames passed_over;
  std::string last_path;
};

// Appends the four lines of a directory's block in GO.BAT's format, each
// ended by CR LF: the label, the drive, the change of directory and the end.
void append_block(std::string& out, shell::Scanner variant, std::string_view path);

// What the progress field shows of a path text: all of it, or its tail.
inline constexpr std::size_t kProgressWidth = 40;
std::string_view progress_text(std::string_view path);

}  // namespace pk::generate
