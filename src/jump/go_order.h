#pragma once
// go's order of the blocks of a name: GO.BAT's, except that blocks lying
// below a directory of the skip list (version-control internals, package
// and build caches) come after all the others; and which of them the shell
// stands in, so that go NAME again goes on to the next.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobat/skip_list.h"
#include "jump/go_blocks.h"

namespace pk::jump {

using gobat::SkipList;

// The places of the blocks in go's order: GO.BAT's, those below a skipped
// directory last.
std::vector<std::size_t> go_order(const std::vector<Block>& blocks, const SkipList& skip);

// Where the shell stands, as a DOS path ("C:\PROJ\SRC").
struct Standing {
  char drive = 0;
  std::string directory;  // "\PROJ\SRC"
};

// The place, in `order`, of the block that holds where the shell stands
// (that directory or one above it; the deepest such block counts), if any.
std::optional<std::size_t> standing_place(const std::vector<Block>& blocks, const std::vector<std::size_t>& order,
                                          const Standing& here);

}  // namespace pk::jump
