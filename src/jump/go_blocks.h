#pragma once
// The blocks of GO.BAT that carry one label, in GO.BAT's order: the drive
// and directory of each. The label index beside GO.BAT, when it is
// GO.BAT's own, says where they are and keeps their lines, which serve to
// count and order them; a block is read back from GO.BAT's own lines
// before go follows it (reads_back), and a line the index names without
// its lines is read from GO.BAT at once. Without an index GO.BAT is read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobat/label_index.h"

namespace pk::jump {

// The two lines after a label in a block that Create/Update wrote: the
// drive ("C:") and the change of directory ("CD \WP51\MEMOS").
struct Block {
  char drive = 0;
  std::string directory;  // CP437, the quotes of the CD line left out
  std::uint64_t label_start = 0;  // where its label line begins in GO.BAT
  // Set when the block is as the label index keeps it and GO.BAT's own
  // lines have not been read for it yet: its label line there.
  std::optional<dos::LabelLine> unread_line = std::nullopt;
};

// The block that a drive line and a CD line make, or nothing when they
// are no such lines.
std::optional<Block> block_of_lines(std::string_view drive_line, std::string_view cd_line);

// Every block of the batch file open on fd whose label line carries the
// label, in the file's order, through the index when there is one. A label
// line not followed by a drive and a CD line gives no block.
std::vector<Block> blocks_of_label(const dos::LabelIndex* index, int fd, std::string_view label);

// True when the block reads back from the file as it is (always, for one
// read from the file).
bool reads_back(int fd, const Block& block, std::string_view label);

}  // namespace pk::jump
