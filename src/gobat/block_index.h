#pragma once
// GO.IDX's blocks: for every label, folded as go compares names, its blocks
// in go's order under the skip list that the index was made with, each as
// its place in GO.BAT and a key of its drive and directory; and the same
// blocks by that key, so that the block that holds a directory is found
// without reading the others. Only a label whose every label line starts
// a block as Create/Update writes it (its directory plain and ending in
// the label) has its blocks here; any other is marked as declined, and go
// reads GO.BAT's own lines for it.
//
// The section: a head line "PATHKITE blocks RECORDS GROUP-BYTES SKIP-BYTES",
// the skip list's canonical text, one line a label ("LABEL\tFIRST\tCOUNT",
// COUNT 0 for declined, in the order of the index), then the blocks of
// every label in go's order (kRankedBytes each: offset, key) and last the
// same by key (kKeyedBytes each: key, place in go's order).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gobat/label_index_sort.h"
#include "gobat/label_search.h"
#include "gobat/skip_list.h"

namespace pk::gobat {

inline constexpr std::string_view kBlocksHead = "PATHKITE blocks ";
inline constexpr std::size_t kRankedBytes = 16;
inline constexpr std::size_t kKeyedBytes = 12;

// The key of a block's drive and directory, the directory folded as go
// compares names.
std::uint64_t directory_key(char drive, std::string_view directory);

// True for a directory that the section keeps: "\" or "\A\B", no name
// empty, "." or "..", no slash.
bool is_plain_directory(std::string_view directory);

// The block at an offset of GO.BAT as the section has it: a block that
// Create/Update wrote, with a plain directory that ends in its label.
struct IndexedBlock {
  char drive = 0;
  std::string_view directory;
};
std::optional<IndexedBlock> indexed_block(std::string_view text, std::string_view label);

// Eight bytes as the section keeps them, and back.
void put_u64(char* at, std::uint64_t value);
std::uint64_t get_u64(const char* at);

class BlockSectionBuilder {
 public:
  BlockSectionBuilder(std::string scratch_dir, const SkipList& skip, SortLimits limits);
  ~BlockSectionBuilder();
  BlockSectionBuilder(const BlockSectionBuilder&) = delete;
  BlockSectionBuilder& operator=(const BlockSectionBuilder&) = delete;

  // One label line of GO.BAT, in GO.BAT's order, with the text from its
  // start on (at least its block's three lines, when it has them).
  void add(std::string_view label, const LabelLine& line, std::string_view text);
  // Puts the blocks in order, the parts of the order that the limits ask
  // for side by side; the bytes that write will write. Throws
  // std::system_error when a scratch file fails.
  std::uint64_t prepare();
  // The section, a batch at a time, after prepare.
  void write(const std::function<void(std::string_view)>& write);

 private:
  class Part;
  std::string head() const;

  std::string scratch_dir_;
  std::string skip_text_;
  SkipList skip_;
  SortLimits limits_;
  IndexSorter by_label_;  // each block under its label, in go's order
  std::vector<std::unique_ptr<Part>> parts_;
  std::uint64_t records_ = 0;
  std::uint64_t group_bytes_ = 0;
};

}  // namespace pk::gobat
