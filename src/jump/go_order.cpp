#include "jump/go_order.h"

#include <algorithm>

#include "jump/go_name.h"
#include "text/cp437.h"

namespace pk::jump {

namespace {

constexpr std::string_view kStandardNames =
    ".git:.hg:.svn:.bzr:_darcs:CVS:node_modules:bower_components:__pycache__:.venv:site-packages:"
    "dist-packages:.tox:.nox:.mypy_cache:.pytest_cache:.ruff_cache:.gradle:.terraform";

std::vector<std::string> folded_names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view name = list.substr(0, colon);
    if (!name.empty()) names.push_back(go_folded(text::utf8_to_cp437_lenient(name)));
    list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
  }
  return names;
}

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

SkipList SkipList::standard() { return from(std::nullopt); }

SkipList SkipList::from(const std::optional<std::string>& names_utf8) {
  SkipList list;
  list.folded_ = folded_names(names_utf8 ? std::string_view(*names_utf8) : kStandardNames);
  for (unsigned code = 0; code < 256; ++code) {
    const auto folded = text::cp437_upper(static_cast<unsigned char>(code));
    list.firsts_.set(code, std::any_of(list.folded_.begin(), list.folded_.end(), [&](const std::string& name) {
      return static_cast<unsigned char>(name.front()) == folded;
    }));
  }
  return list;
}

bool SkipList::holds(std::string_view name) const {
  if (name.empty() || !firsts_.test(static_cast<unsigned char>(name.front()))) return false;
  return std::any_of(folded_.begin(), folded_.end(),
                     [&](const std::string& skipped) {
                       return skipped.size() == name.size() && go_names_equal(skipped, name);
                     });
}

// Every name of the path but the last is looked at, without a copy: this
// runs for each of millions of blocks when the chooser reads GO.BAT.
bool SkipList::lies_below_one(const Block& block) const {
  if (folded_.empty()) return false;
  std::string_view rest = block.directory;
  for (auto slash = rest.find('\\'); slash != std::string_view::npos; slash = rest.find('\\')) {
    if (slash > 0 && holds(rest.substr(0, slash))) return true;
    rest.remove_prefix(slash + 1);
  }
  return false;
}

std::vector<std::size_t> go_order(const std::vector<Block>& blocks, const SkipList& skip) {
  std::vector<std::size_t> order(blocks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return !skip.lies_below_one(blocks[i]); });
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
