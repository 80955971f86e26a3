#pragma once
// go NAME through GO.IDX's blocks: the block that a bare name reaches (the
// first in go's order, or the one after the block that the shell stands
// in) and the number of blocks of the name, without reading the others
// from GO.BAT. Every block that counts is read back from GO.BAT and must
// be the one the index says. Nothing when the index cannot tell: it has no
// block section, it was made under another skip list, the label declines,
// or a block does not read back as the index says; GO.BAT's lines tell
// then.

#include <cstddef>
#include <optional>

#include "gobat/label_index.h"
#include "jump/go_blocks.h"
#include "jump/go_name.h"
#include "jump/go_order.h"

namespace pk::jump {

struct IndexedJump {
  Block block;
  std::size_t place = 0;  // in go's order, from 0
  std::size_t count = 0;  // the blocks of the name
};

std::optional<IndexedJump> indexed_jump(const gobat::LabelIndex* index, int go_bat_fd, const GoName& name,
                                        const SkipList& skip, const std::optional<Standing>& here);

}  // namespace pk::jump
