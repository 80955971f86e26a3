/*
 * Turns the label lines of GO.BAT into a section in which each label's blocks can be found in go's
 * order or by a key of drive and directory. Calls come in the order add, prepare, write. add packs
 * a line's standing and offset into one number, so that a plain sort by label also puts the blocks
 * in go's order. prepare cuts the sorted order into parts and lets each fill its own scratch files
 * side by side, then shifts the record numbers of later parts. write strings those files together
 * behind the head and the skip text.
 */
#include "gobat/block_index.h"

#include <algorithm>
#include <cstring>

#include "gobat/go_bat_format.h"
#include "gobat/go_names.h"
#include "process/side_by_side.h"

namespace pk::gobat {

namespace {

// A block's place in the sort by label: Create/Update's form first among
// the bits (a label with any other sorts it first and so is seen to
// decline at once), then skipped or not, then its offset.
constexpr std::uint64_t kWritten = std::uint64_t{1} << 63;
constexpr std::uint64_t kSkipped = std::uint64_t{1} << 62;
constexpr std::uint64_t kOffsetBits = kSkipped - 1;

bool is_plain_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

// The root stands for itself, since nothing follows its only backslash; "\A\B" gives "B".
std::string_view last_name(std::string_view directory) {
  return directory == "\\" ? directory : directory.substr(directory.rfind('\\') + 1);
}

}  // namespace

std::uint64_t directory_key(char drive, std::string_view directory) {
  // FNV-1a over the drive letter and the folded directory.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // The product is meant to wrap at 64 bits. Keys end up in the index, so a change to the mixing
  // or to the folding makes keys already written unfindable.
  const auto mix = [&](unsigned char c) { hash = (hash ^ c) * 0x100000001b3ULL; };
  mix(go_fold(static_cast<unsigned char>(drive)));
  for (const char c : directory) mix(go_fold(static_cast<unsigned char>(c)));
  return hash;
}

bool is_plain_directory(std::string_view directory) {
  if (directory == "\\") return true;
  if (!directory.starts_with('\\') || directory.find('/') != std::string_view::npos) return false;
  // Takes one name a round: "\A\B" checks "A", then "B", and ends there. A closing backslash, as
  // in "\A\", leaves an empty name, which is refused.
  for (std::string_view rest = directory.substr(1);;) {
    const auto slash = rest.find('\\');
    if (!is_plain_name(rest.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

std::optional<IndexedBlock> indexed_block(std::string_view text, std::string_view label) {
  const auto written = written_block(text, label);
  if (!written || !is_plain_directory(written->directory) || !go_names_equal(last_name(written->directory), label))
    return std::nullopt;
  return IndexedBlock{written->drive, written->directory};
}

// Lowest byte first, whatever the host's own order: 0x0102 is kept as 02 01 and six zero bytes.
void put_u64(char* at, std::uint64_t value) {
  for (int k = 0; k < 8; ++k) at[k] = static_cast<char>((value >> (8 * k)) & 0xff);
}

std::uint64_t get_u64(const char* at) {
  std::uint64_t value = 0;
  // Without the cast a byte from 0x80 up could widen as a negative number and set all the bits
  // above it.
  for (int k = 7; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(at[k]);
  return value;
}

// The section's lines and records for the labels of one part of the order:
// a line a label, its blocks in go's order and the same by key. Each
// label's first record is counted from the part's own first until rebase.
class BlockSectionBuilder::Part {
 public:
  Part(const std::string& scratch_dir, SortLimits limits)
      : scratch_dir_(scratch_dir),
        limits_(limits),
        groups_(std::make_unique<ScratchFile>(scratch_dir)),
        ranked_(scratch_dir),
        keyed_(scratch_dir) {}

  // The part's blocks in the order of the section, then end.
  void take(std::string_view label, const LabelLine& block) {
    // Relies on a label's blocks arriving one after another. The first block of a label settles
    // whether the whole label is declined, because a line without kWritten sorts ahead of the
    // others.
    if (label != group_label_) {
      end_group();
      group_label_ = label;
      group_first_ = records_;
      group_count_ = 0;
      group_declined_ = (block.start & kWritten) == 0;
    }
    if (group_declined_) return;
    char record[kRankedBytes];
    // The skipped bit has done its work in the sort, so only the offset goes into the record.
    put_u64(record, block.start & kOffsetBits);
    put_u64(record + 8, block.next);
    ranked_.append(std::string_view(record, sizeof record));
    add_keyed(block.next, static_cast<std::uint32_t>(group_count_));
    ++group_count_;
    ++records_;
  }
  void end() { end_group(); }

  // Each label's first record counted from base on.
  void rebase(std::uint64_t base) {
    // The new numbers may have more digits, so the lines cannot be changed in place and go to a
    // fresh file. With base 500, a first record of 3 becomes 503 and the count stays.
    auto rebased = std::make_unique<ScratchFile>(scratch_dir_);
    std::string pending;  // a line that the batch before began
    groups_->copy_out([&](std::string_view batch) {
      pending.append(batch);
      std::size_t begin = 0;
      for (std::size_t feed; (feed = pending.find('\n', begin)) != std::string::npos; begin = feed + 1) {
        const IndexEntry group = entry_of_index_line(std::string_view(pending).substr(begin, feed - begin));
        rebased->append(group_line(group.label, base + group.line.start, group.line.next));
      }
      // What remains is the start of a line whose end comes with the next batch.
      pending.erase(0, begin);
    });
    groups_ = std::move(rebased);
  }

  std::uint64_t records() const { return records_; }
  std::uint64_t group_bytes() const { return groups_->size(); }
  ScratchFile& groups() { return *groups_; }
  ScratchFile& ranked() { return ranked_; }
  ScratchFile& keyed() { return keyed_; }

 private:
  static std::string group_line(std::string_view label, std::uint64_t first, std::uint64_t count) {
    return std::string(label) + '\t' + std::to_string(first) + '\t' + std::to_string(count) + '\n';
  }

  void write_keyed(std::uint64_t key, std::uint32_t place) {
    char record[kKeyedBytes];
    put_u64(record, key);
    for (int k = 0; k < 4; ++k) record[8 + k] = static_cast<char>((place >> (8 * k)) & 0xff);
    keyed_.append(std::string_view(record, sizeof record));
  }

  void add_keyed(std::uint64_t key, std::uint32_t place) {
    if (large_group_) {
      large_group_->add(group_label_, {key, place});
      return;
    }
    group_keys_.emplace_back(key, place);
    // Past the limit the pairs gathered so far move to a sorter on scratch files, and later ones
    // go straight there. The swap below gives the memory back, which clear would not do.
    if (group_keys_.size() * sizeof group_keys_.front() <= limits_.run_bytes) return;
    large_group_ = std::make_unique<IndexSorter>(scratch_dir_, limits_);
    for (const auto& [k, p] : group_keys_) large_group_->add(group_label_, {k, p});
    std::vector<std::pair<std::uint64_t, std::uint32_t>>().swap(group_keys_);
  }

  void end_group() {
    // An empty label means that no group is open yet: the first take, or a part without blocks.
    if (group_label_.empty()) return;
    groups_->append(group_line(group_label_, group_first_, group_declined_ ? 0 : group_count_));
    if (large_group_) {
      large_group_->visit_sorted([&](std::string_view, const LabelLine& keyed) {
        write_keyed(keyed.start, static_cast<std::uint32_t>(keyed.next));
      });
      large_group_.reset();
    }
    // Pairs sort by key and then by place, so blocks with equal keys stay in go's order. After a
    // large group the list is empty and nothing is written twice.
    std::sort(group_keys_.begin(), group_keys_.end());
    for (const auto& [key, place] : group_keys_) write_keyed(key, place);
    group_keys_.clear();
  }

  std::string scratch_dir_;
  SortLimits limits_;
  std::unique_ptr<ScratchFile> groups_;
  ScratchFile ranked_;
  ScratchFile keyed_;
  // The group's blocks by key: in memory, or sorted in runs for a group too
  // large for the memory of one.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> group_keys_;
  std::unique_ptr<IndexSorter> large_group_;
  std::string group_label_;
  std::uint64_t group_first_ = 0;
  std::uint64_t group_count_ = 0;
  bool group_declined_ = false;
  // Blocks written to ranked_ so far, which is also the next group's first record; declined labels
  // add none.
  std::uint64_t records_ = 0;
};

BlockSectionBuilder::BlockSectionBuilder(std::string scratch_dir, const SkipList& skip, SortLimits limits)
    : scratch_dir_(std::move(scratch_dir)),
      skip_text_(skip.canonical_text()),
      skip_(skip),
      limits_(limits),
      by_label_(scratch_dir_, limits) {}

// Stands here because deleting the parts needs the complete Part type.
BlockSectionBuilder::~BlockSectionBuilder() = default;

// A line that starts no acceptable block is still added, with its bare offset and key 0, since
// that is what marks its label as declined. An accepted block at offset 100 gets kWritten | 100,
// and kSkipped too when the skip list covers its directory.
void BlockSectionBuilder::add(std::string_view label, const LabelLine& line, std::string_view text) {
  if (label.empty() || !is_indexed_label(label) || line.start > kOffsetBits) return;
  std::uint64_t place = line.start;
  std::uint64_t key = 0;
  if (const auto block = indexed_block(text, label)) {
    place |= kWritten | (skip_.lies_below_one(block->directory) ? kSkipped : 0);
    key = directory_key(block->drive, block->directory);
  }
  by_label_.add(go_folded(label), {place, key});
}

std::uint64_t BlockSectionBuilder::prepare() {
  const auto sorted = by_label_.sorted_parts(by_label_.merge_parts());
  // The parts share the memory that one label's blocks may take.
  SortLimits part_limits = limits_;
  part_limits.run_bytes = limits_.run_bytes / sorted.size();
  part_limits.parts = 1;
  parts_.clear();
  std::vector<std::function<void()>> tasks;
  for (const IndexSorter::SortedPart& order : sorted) {
    Part& part = *parts_.emplace_back(std::make_unique<Part>(scratch_dir_, part_limits));
    tasks.push_back([&] {
      by_label_.visit_part(order, [&](std::string_view label, const LabelLine& block) { part.take(label, block); });
      part.end();
    });
  }
  process::run_side_by_side(tasks);
  tasks.clear();
  records_ = 0;
  for (const auto& part : parts_) {
    // The base is copied because records_ moves on before the task runs. Parts of 3, 0 and 5
    // records get bases 0, 3 and 3, and the first needs no shift.
    if (records_ != 0) tasks.push_back([&part, base = records_] { part->rebase(base); });
    records_ += part->records();
  }
  process::run_side_by_side(tasks);
  group_bytes_ = 0;
  // Summed only after the shift, which can lengthen the lines; the head states this size.
  for (const auto& part : parts_) group_bytes_ += part->group_bytes();
  return head().size() + skip_text_.size() + group_bytes_ + records_ * (kRankedBytes + kKeyedBytes);
}

std::string BlockSectionBuilder::head() const {
  return std::string(kBlocksHead) + std::to_string(records_) + ' ' + std::to_string(group_bytes_) + ' ' +
         std::to_string(skip_text_.size()) + '\n';
}

void BlockSectionBuilder::write(const std::function<void(std::string_view)>& write) {
  write(head() + skip_text_);
  // One pass for each kind of record, not for each part, so that a label's first record and count
  // hold for both the ranked and the keyed run.
  for (const auto& part : parts_) part->groups().copy_out(write);
  for (const auto& part : parts_) part->ranked().copy_out(write);
  for (const auto& part : parts_) part->keyed().copy_out(write);
}

}  // namespace pk::gobat
