#pragma once
// What the word after go asks for: a label, the directories that must lie
// above its block (go proj/src), and a drive (go D:src); and how go
// compares names: without regard to case, letters outside ASCII folded as
// code page 437 folds them, so MÜLLER is Müller.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobat/go_names.h"
#include "jump/go_blocks.h"

namespace pk::jump {

struct GoName {
  char drive = 0;                    // the drive the block must lie on; 0 for any
  std::vector<std::string> parents;  // above the block, the first highest; CP437
  std::string label;                 // CP437; empty when the word names none
};

// The word, CP437: double quotes only group and a colon in front is no
// part of the name, as for GO's GOTO %1; a letter and a colon in front
// name a drive; a slash or a backslash separates the parts, empty parts
// count for nothing; a word of separators alone names the root's label.
GoName parse_go_name(std::string_view word);

using gobat::go_folded;
using gobat::go_names_equal;

// The names of the directories of a block's path, the drive left out.
std::vector<std::string_view> directory_names(std::string_view directory);

// True when the block lies on the name's drive and the parents lie above
// its directory in their order, adjacent or not.
bool block_matches(const GoName& name, const Block& block);

// The spellings of the label that differ only in the case of its letters
// outside ASCII (the label index tells those apart); nothing when there
// would be more than a few dozen of them.
std::optional<std::vector<std::string>> case_spellings(std::string_view label);

}  // namespace pk::jump
