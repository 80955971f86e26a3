#pragma once
// Which items of the listing name a directory, and the block of GO.BAT that
// each of them becomes.

#include <optional>
#include <string>
#include <string_view>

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

// Appends the four lines of a directory's block in GO.BAT's format, each
// ended by CR LF: the label, the drive, the change of directory and the end.
void append_block(std::string& out, shell::Scanner variant, std::string_view path);

// What the progress field shows of a path text: all of it, or its tail.
inline constexpr std::size_t kProgressWidth = 40;
std::string_view progress_text(std::string_view path);

}  // namespace pk::generate
