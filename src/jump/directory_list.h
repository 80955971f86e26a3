#pragma once
// Every block of GO.BAT as the chooser lists it, kept small enough for
// millions of directories: the labels in one text (and again upper-cased
// for matching), and each directory as the directory of an earlier block
// and the names below it (GO.BAT lists a tree parents first, so that is
// mostly just the label). Filtering a text orders the blocks as the chooser
// shows them: labels equal to it, then those that start with it, then those
// that hold it, then blocks whose path holds it; GO.BAT's order within each,
// and blocks below a skipped directory after all the others.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jump/go_blocks.h"
#include "jump/go_order.h"

namespace pk::jump {

class DirectoryList {
 public:
  // Reads every block of the batch file open on fd (from its start, with
  // pread). Throws std::system_error when it cannot be read.
  static DirectoryList read(int fd, const SkipList& skip);

  std::size_t size() const { return drives_.size(); }
  std::string_view label(std::uint32_t block) const;
  // "C:\PROJ\SRC"
  std::string path(std::uint32_t block) const;
  Block block(std::uint32_t block) const;

  // The blocks that the text (CP437; a slash stands for a backslash)
  // matches, in the chooser's order, into `out`; every block, in go's
  // order, for an empty text.
  void filter(std::string_view text, std::vector<std::uint32_t>& out) const;

  // The bytes that the list uses, for the benchmarks.
  std::size_t bytes_held() const;

 private:
  class Builder;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  void reserve_for(int fd);
  // The names below the parent block, "SRC" or "PROJ\SRC" (CP437).
  std::string_view below_parent(std::uint32_t block) const;
  void mark_labels(std::string_view needle, std::vector<std::uint8_t>& marks) const;
  void mark_paths(std::string_view needle, std::vector<std::uint8_t>& marks) const;
  void mark_full_paths(std::string_view needle, std::vector<std::uint8_t>& marks) const;
  void gather(const std::vector<std::uint8_t>& marks, std::vector<std::uint32_t>& out) const;

  std::string labels_;                  // each label followed by a line feed
  std::string folded_;                  // the same, upper-cased as go compares
  std::vector<std::uint32_t> starts_;   // where each label starts; one more at the end
  std::vector<std::uint32_t> parents_;  // the block whose directory holds it, or kNone
  // Where the names below the parent begin in tails_ (a length byte pair
  // first), or kNone when they are just the label.
  std::vector<std::uint32_t> tails_at_;
  std::string tails_;
  std::vector<char> drives_;
  std::vector<std::uint8_t> skipped_;  // 1 for a block below a skipped directory
  mutable std::vector<std::uint8_t> marks_;
};

}  // namespace pk::jump
