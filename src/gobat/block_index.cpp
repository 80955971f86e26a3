#include "gobat/block_index.h"

#include <algorithm>
#include <cstring>

#include "gobat/go_bat_format.h"
#include "gobat/go_names.h"

namespace pk::gobat {

namespace {

// A block's place in the sort by label: Create/Update's form first among
// the bits (a label with any other sorts it first and so is seen to
// decline at once), then skipped or not, then its offset.
constexpr std::uint64_t kWritten = std::uint64_t{1} << 63;
constexpr std::uint64_t kSkipped = std::uint64_t{1} << 62;
constexpr std::uint64_t kOffsetBits = kSkipped - 1;

bool is_plain_name(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

std::string_view last_name(std::string_view directory) {
  return directory == "\\" ? directory : directory.substr(directory.rfind('\\') + 1);
}

}  // namespace

std::uint64_t directory_key(char drive, std::string_view directory) {
  // FNV-1a over the drive letter and the folded directory.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&](unsigned char c) { hash = (hash ^ c) * 0x100000001b3ULL; };
  mix(go_fold(static_cast<unsigned char>(drive)));
  for (const char c : directory) mix(go_fold(static_cast<unsigned char>(c)));
  return hash;
}

bool is_plain_directory(std::string_view directory) {
  if (directory == "\\") return true;
  if (!directory.starts_with('\\') || directory.find('/') != std::string_view::npos) return false;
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

void put_u64(char* at, std::uint64_t value) {
  for (int k = 0; k < 8; ++k) at[k] = static_cast<char>((value >> (8 * k)) & 0xff);
}

std::uint64_t get_u64(const char* at) {
  std::uint64_t value = 0;
  for (int k = 7; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(at[k]);
  return value;
}

BlockSectionBuilder::BlockSectionBuilder(std::string scratch_dir, const SkipList& skip, SortLimits limits)
    : scratch_dir_(std::move(scratch_dir)),
      skip_text_(skip.canonical_text()),
      skip_(skip),
      limits_(limits),
      by_label_(scratch_dir_, limits) {}

BlockSectionBuilder::~BlockSectionBuilder() = default;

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

void BlockSectionBuilder::write_keyed(std::uint64_t key, std::uint32_t place) {
  char record[kKeyedBytes];
  put_u64(record, key);
  for (int k = 0; k < 4; ++k) record[8 + k] = static_cast<char>((place >> (8 * k)) & 0xff);
  keyed_->append(std::string_view(record, sizeof record));
}

void BlockSectionBuilder::add_keyed(std::uint64_t key, std::uint32_t place) {
  if (large_group_) {
    large_group_->add(group_label_, {key, place});
    return;
  }
  group_keys_.emplace_back(key, place);
  if (group_keys_.size() * sizeof group_keys_.front() <= limits_.run_bytes) return;
  large_group_ = std::make_unique<IndexSorter>(scratch_dir_, limits_);
  for (const auto& [k, p] : group_keys_) large_group_->add(group_label_, {k, p});
  std::vector<std::pair<std::uint64_t, std::uint32_t>>().swap(group_keys_);
}

void BlockSectionBuilder::end_group() {
  if (group_label_.empty()) return;
  groups_->append(group_label_ + '\t' + std::to_string(group_first_) + '\t' +
                  std::to_string(group_declined_ ? 0 : group_count_) + '\n');
  if (large_group_) {
    large_group_->visit_sorted([&](std::string_view, const LabelLine& keyed) {
      write_keyed(keyed.start, static_cast<std::uint32_t>(keyed.next));
    });
    large_group_.reset();
  }
  std::sort(group_keys_.begin(), group_keys_.end());
  for (const auto& [key, place] : group_keys_) write_keyed(key, place);
  group_keys_.clear();
}

std::uint64_t BlockSectionBuilder::prepare() {
  groups_ = std::make_unique<ScratchFile>(scratch_dir_);
  ranked_ = std::make_unique<ScratchFile>(scratch_dir_);
  keyed_ = std::make_unique<ScratchFile>(scratch_dir_);
  by_label_.visit_sorted([&](std::string_view label, const LabelLine& block) {
    if (label != group_label_) {
      end_group();
      group_label_ = label;
      group_first_ = records_;
      group_count_ = 0;
      group_declined_ = (block.start & kWritten) == 0;
    }
    if (group_declined_) return;
    char record[kRankedBytes];
    put_u64(record, block.start & kOffsetBits);
    put_u64(record + 8, block.next);
    ranked_->append(std::string_view(record, sizeof record));
    add_keyed(block.next, static_cast<std::uint32_t>(group_count_));
    ++group_count_;
    ++records_;
  });
  end_group();
  return head().size() + skip_text_.size() + groups_->size() + records_ * (kRankedBytes + kKeyedBytes);
}

std::string BlockSectionBuilder::head() const {
  return std::string(kBlocksHead) + std::to_string(records_) + ' ' + std::to_string(groups_->size()) + ' ' +
         std::to_string(skip_text_.size()) + '\n';
}

void BlockSectionBuilder::write(const std::function<void(std::string_view)>& write) {
  write(head() + skip_text_);
  groups_->copy_out(write);
  ranked_->copy_out(write);
  keyed_->copy_out(write);
}

}  // namespace pk::gobat
