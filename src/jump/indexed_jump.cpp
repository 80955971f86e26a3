#include "jump/indexed_jump.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "gobat/block_index.h"

namespace pk::jump {

namespace {

// What is read of a block at first; a longer one is read again whole.
constexpr std::size_t kFirstRead = 512;

std::string read_at(int fd, std::uint64_t at, std::size_t size) {
  std::string bytes;
  gobat::read_batch_text(fd, at, size, bytes);
  return bytes;
}

// The block of the label at the text's start, as the index keeps blocks.
std::optional<Block> block_in(std::string_view text, std::string_view label) {
  if (text.size() <= label.size() || text[0] != ':' || !go_names_equal(text.substr(1, label.size()), label))
    return std::nullopt;
  const auto block = gobat::indexed_block(text, text.substr(1, label.size()));
  if (!block) return std::nullopt;
  return Block{block->drive, std::string(block->directory)};
}

// The block at a place in go's order, read back from GO.BAT; nothing when
// GO.BAT holds no such block there, of that drive and directory.
std::optional<Block> read_back(const gobat::LabelIndex& index, int fd, const gobat::BlockGroup& group,
                               std::uint64_t place, std::string_view label) {
  const gobat::RankedBlock ranked = index.ranked_block(group, place);
  std::string text = read_at(fd, ranked.offset, kFirstRead);
  auto block = block_in(text, label);
  if (!block && text.size() == kFirstRead) block = block_in(read_at(fd, ranked.offset, gobat::kLabelTextBytes), label);
  if (!block || gobat::directory_key(block->drive, block->directory) != ranked.key) return std::nullopt;
  return block;
}

std::string_view last_name(std::string_view directory) {
  return directory == "\\" ? directory : directory.substr(directory.rfind('\\') + 1);
}

std::string_view parent_of(std::string_view directory) {
  const auto slash = directory.rfind('\\');
  return slash == 0 ? directory.substr(0, 1) : directory.substr(0, slash);
}

// Where the shell stands among the blocks: the place of the deepest block
// whose directory holds it (the first in go's order of those with that
// directory), or -1 for none; nothing when the index cannot tell.
std::optional<std::int64_t> standing_place(const gobat::LabelIndex& index, int fd, const gobat::BlockGroup& group,
                                           std::string_view label, const Standing& here) {
  if (!gobat::is_plain_directory(here.directory)) return std::nullopt;
  for (std::string_view dir = here.directory;; dir = parent_of(dir)) {
    if (go_names_equal(last_name(dir), label)) {
      std::optional<std::uint64_t> found;
      for (const std::uint64_t place : index.places_with_key(group, gobat::directory_key(here.drive, dir))) {
        const auto block = read_back(index, fd, group, place, label);
        if (!block || block->drive != here.drive || go_folded(block->directory) != go_folded(dir)) return std::nullopt;
        found = std::min(found.value_or(place), place);
      }
      if (found) return static_cast<std::int64_t>(*found);
    }
    if (dir == "\\") return -1;
  }
}

}  // namespace

std::optional<IndexedJump> indexed_jump(const gobat::LabelIndex* index, int go_bat_fd, const GoName& name,
                                        const SkipList& skip, const std::optional<Standing>& here) {
  if (!index || name.drive != 0 || !name.parents.empty() || name.label.empty()) return std::nullopt;
  const auto skip_text = index->blocks_skip_text();
  if (!skip_text || *skip_text != skip.canonical_text()) return std::nullopt;
  try {
    const auto group = index->block_group(go_folded(name.label));
    if (!group || group->count == 0) return std::nullopt;
    std::int64_t stands = -1;
    if (here) {
      const auto place = standing_place(*index, go_bat_fd, *group, name.label, *here);
      if (!place) return std::nullopt;
      stands = *place;
    }
    const auto place = static_cast<std::uint64_t>(stands + 1) % group->count;
    auto block = read_back(*index, go_bat_fd, *group, place, name.label);
    if (!block) return std::nullopt;
    return IndexedJump{std::move(*block), static_cast<std::size_t>(place), static_cast<std::size_t>(group->count)};
  } catch (const gobat::IndexNotUsable&) {
    return std::nullopt;
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace pk::jump
