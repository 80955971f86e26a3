#pragma once
// The blocks of GO.BAT that carry one label, in GO.BAT's order: the drive
// and directory of each, read from GO.BAT's own lines. The label index
// beside GO.BAT says where they are when it is GO.BAT's own; every block
// that it names is read back from GO.BAT and must carry the label, else
// GO.BAT itself is read.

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
};

// The block that a drive line and a CD line make, or nothing when they
// are no such lines.
std::optional<Block> block_of_lines(std::string_view drive_line, std::string_view cd_line);

// Every block of the batch file open on fd whose label line carries the
// label, in the file's order, through the index when there is one. A label
// line not followed by a drive and a CD line gives no block.
std::vector<Block> blocks_of_label(const gobat::LabelIndex* index, int fd, std::string_view label);

}  // namespace pk::jump
