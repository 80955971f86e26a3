#include "jump/go_order.h"

#include <algorithm>

#include "jump/go_name.h"
#include "text/cp437.h"

namespace pk::jump {

namespace {

// True when the directory `outer` ("\\PROJ", or "\\" for the root) is
// `inner` or holds it, compared as go compares names; no copy is made, as
// this runs for every block of a name.
bool lies_within(std::string_view inner, std::string_view outer) {
  while (outer.size() > 1 && outer.back() == '\\') outer.remove_suffix(1);
  if (outer == "\\") return inner.starts_with('\\');
  if (inner.size() < outer.size() || !go_names_equal(inner.substr(0, outer.size()), outer)) return false;
  return inner.size() == outer.size() || inner[outer.size()] == '\\';
}

// How deep a directory lies: its names.
std::size_t depth_of(std::string_view directory) {
  return static_cast<std::size_t>(std::count(directory.begin(), directory.end(), '\\')) -
         (directory.ends_with('\\') ? 1 : 0) + (directory.starts_with('\\') ? 0 : 1);
}

}  // namespace

std::vector<std::size_t> go_order(const std::vector<Block>& blocks, const SkipList& skip) {
  std::vector<std::size_t> order(blocks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return !skip.lies_below_one(blocks[i].directory); });
  return order;
}

std::optional<std::size_t> standing_place(const std::vector<Block>& blocks, const std::vector<std::size_t>& order,
                                          const Standing& here) {
  std::optional<std::size_t> place;
  std::size_t depth = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Block& block = blocks[order[k]];
    if (block.drive != here.drive || !lies_within(here.directory, block.directory)) continue;
    const std::size_t block_depth = depth_of(block.directory);
    if (!place || block_depth > depth) {
      place = k;
      depth = block_depth;
    }
  }
  return place;
}

}  // namespace pk::jump
