#include "gobat/label_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <iterator>
#include <map>
#include <system_error>
#include <tuple>

#include "dos/error.h"
#include "gobat/label_index_sort.h"
#include "dos/paths.h"
#include "gobat/program_files.h"
#include "process/side_by_side.h"
#include "text/ascii.h"

namespace pk::gobat {

namespace {

// A label line longer than this is read back through the file instead.
constexpr std::size_t kLongestCheckedLine = 64 * 1024;
// No line of an index is longer: the longest label indexed, two tabs and
// two offsets. A longer one is no line of an index.
constexpr std::uint64_t kLongestIndexLine = kLongestIndexedLabel + 64;
// What a read of lines in a row (completion's) takes in at once.
constexpr std::uint64_t kReadAhead = 64 * 1024;

// A time as a stamp writes it: seconds, a dot and nine digits of
// nanoseconds, so that its length does not change with the time (and an
// index stamped without the leading zeros reads as one of another file,
// and is made anew).
std::string stamp_time(const timespec& t) {
  std::string nanoseconds = std::to_string(t.tv_nsec);
  nanoseconds.insert(0, 9 - std::min<std::size_t>(9, nanoseconds.size()), '0');
  return std::to_string(t.tv_sec) + "." + nanoseconds;
}

// What tells one file from another: size, modification and change times,
// device and inode. The format's number changes when what an index holds
// does. The index's first line is the stamp, then the number of bytes of
// the label lines after it and the number of bytes of all that follows
// it, so that an index caught half written (a file rewritten in place) is
// known for one.
std::string stamp_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category(), "a batch file");
  return "PATHKITE label index 4 " + std::to_string(info.st_size) + " " + stamp_time(info.st_mtim) + " " +
         stamp_time(info.st_ctim) + " " + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " ";
}

// Whole numbers joined by single blanks, exactly `count` of them; nothing
// for any other text.
std::optional<std::vector<std::uint64_t>> numbers_of(std::string_view text, std::size_t count) {
  std::vector<std::uint64_t> numbers;
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0 && !text.starts_with(' ')) return std::nullopt;
    if (k > 0) text.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end == text.data() || error != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    numbers.push_back(value);
  }
  if (!text.empty()) return std::nullopt;
  return numbers;
}

// The two lengths that end an index's first line are written in this many
// digits, leading zeros and all: the line's length is then known before
// they are.
constexpr std::size_t kLengthDigits = 20;

std::string fixed_width(std::uint64_t length) {
  std::string digits = std::to_string(length);
  return std::string(kLengthDigits - digits.size(), '0') + digits;
}

// The two numbers that end the first line of an index of the file whose
// stamp is given (the bytes of the label lines, of all after the line);
// nothing when the line is no such one.
std::optional<std::pair<std::uint64_t, std::uint64_t>> lengths_after(std::string_view first_line,
                                                                     std::string_view stamp) {
  if (!first_line.starts_with(stamp)) return std::nullopt;
  const auto lengths = numbers_of(first_line.substr(stamp.size()), 2);
  if (!lengths || (*lengths)[0] > (*lengths)[1]) return std::nullopt;
  return std::pair{(*lengths)[0], (*lengths)[1]};
}


// The label that a label line carries, read back from the file; nothing
// when the bytes there are no label line.
std::optional<std::string> label_read_back(int fd, const LabelLine& line) {
  if (line.next <= line.start || line.next - line.start > kLongestCheckedLine) return std::nullopt;
  std::string bytes(line.next - line.start, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(line.start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  if (bytes.back() == '\n') bytes.pop_back();
  const auto label = label_of_line(bytes);
  if (!label) return std::nullopt;
  return std::string(*label);
}

bool line_carries(int fd, const LabelLine& line, std::string_view label) {
  const auto carried = label_read_back(fd, line);
  return carried && dos::dos_names_equal(*carried, label);
}

bool begins_with_name(std::string_view label, std::string_view prefix) {
  return label.size() >= prefix.size() && compare_names(label.substr(0, prefix.size()), prefix) == 0;
}

// The host directory that holds a DOS path's file.
std::string host_directory_of(const dos::Dos& dos, std::string_view dos_path) {
  const std::string host = dos.host_path(dos_path);
  return host.substr(0, host.rfind('/') + 1);
}

// Completion read from the file: the labels of the prefix, each under its
// upper-case form, the smallest `limit` of them kept.
std::vector<std::string> complete_from_file(int fd, std::string_view prefix, std::size_t limit) {
  std::map<std::string, std::string> found;
  if (limit == 0) return {};
  for_each_label(fd, [&](std::string_view label, const LabelLine&) {
    if (!is_indexed_label(label) || !begins_with_name(label, prefix)) return;
    std::string key = text::ascii_upper(label);
    if (found.size() == limit && key >= found.rbegin()->first) return;
    found.try_emplace(std::move(key), label);
    if (found.size() > limit) found.erase(std::prev(found.end()));
  });
  std::vector<std::string> labels;
  labels.reserve(found.size());
  for (auto& [key, label] : found) labels.push_back(std::move(label));
  return labels;
}

}  // namespace

std::string index_path_for(std::string_view batch_dos_path) {
  std::string path(batch_dos_path);
  const auto dot = path.rfind('.');
  const auto slash = path.find_last_of("\\:");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + ".IDX";
}

LabelIndex::LabelIndex(std::unique_ptr<dos::InputFile> file, const FileState& state)
    : file_(std::move(file)), state_(state) {}

LabelIndex::~LabelIndex() = default;

std::optional<LabelIndex::FileState> LabelIndex::state_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
  const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return FileState{static_cast<std::uint64_t>(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
}

std::unique_ptr<LabelIndex> LabelIndex::open(const dos::Dos& dos, std::string_view batch_dos_path, int fd) {
  const std::string path = index_path_for(batch_dos_path);
  try {
    if (!dos.is_plain_file(path)) return nullptr;
    auto file = dos.open_read(path);
    const auto state = state_of(file->descriptor());
    if (!state || state->size == 0) return nullptr;
    std::unique_ptr<LabelIndex> index(new LabelIndex(std::move(file), *state));
    const std::string stamp = stamp_of(fd);
    const std::string_view head =
        index->bytes(0, std::min<std::uint64_t>(state->size, stamp.size() + 2 * kLengthDigits + 8));
    const auto feed = head.find('\n');
    if (feed == std::string_view::npos) return nullptr;
    const auto lengths = lengths_after(head.substr(0, feed), stamp);
    if (!lengths || lengths->second != state->size - (feed + 1)) return nullptr;
    index->first_line_ = feed + 1;
    index->labels_end_ = index->first_line_ + lengths->first;
    if (index->labels_end_ < state->size) index->blocks_ = index->read_block_section();
    return index;
  } catch (const dos::DosError&) {
    return nullptr;
  } catch (const IndexNotUsable&) {
    return nullptr;
  }
}

std::unique_ptr<LabelIndex> LabelIndex::make(const dos::Dos& dos, std::string_view batch_dos_path, int fd) {
  try {
    IndexWriter writer(dos, batch_dos_path);
    // The identity before the reading: a file changed meanwhile differs.
    const std::string stamp = stamp_of(fd);
    for_each_label_text(fd, [&](std::string_view label, const LabelLine& line, std::string_view text) {
      writer.add(label, line, text);
    });
    writer.write_lines(stamp.size());
    if (!writer.finish(stamp)) return nullptr;
  } catch (const dos::DosError&) {
    return nullptr;
  } catch (const std::system_error&) {
    return nullptr;
  }
  return open(dos, batch_dos_path, fd);
}

std::string index_stamp(int fd) { return stamp_of(fd); }

IndexWriter::IndexWriter(const dos::Dos& dos, std::string_view batch_dos_path, dos::Dos::Partial partial)
    : builder_(std::make_unique<IndexBuilder>(host_directory_of(dos, index_path_for(batch_dos_path)),
                                              SkipList::in_force())) {
  const std::string path = index_path_for(batch_dos_path);
  if (dos.exists(path) && !dos.is_plain_file(path))
    throw dos::DosError(dos::err::kPathFileAccessError, "creating", path);
  out_ = dos.open_replace(path, partial);
}

IndexWriter::~IndexWriter() = default;

void IndexWriter::write_lines(std::size_t stamp_size) {
  stamp_size_ = stamp_size;
  const std::uint64_t size = builder_->place(std::string(stamp_size, ' '), [&](std::uint64_t at, std::string_view bytes) {
    if (at == 0) first_line_ = bytes;
    out_->write_at(at, bytes);
  });
  out_->written_up_to(size);
  // Its scratch files hold many pages, which take a while to free.
  process::in_background([builder = std::move(builder_)]() mutable { builder.reset(); });
}

bool IndexWriter::finish(const std::string& stamp) {
  if (stamp.size() != stamp_size_) return false;
  out_->write_over(0, stamp + first_line_.substr(stamp_size_));
  out_->close();
  return true;
}

std::unique_ptr<LabelIndex> open_go_bat_index(const dos::Dos& dos, std::string_view batch_dos_path, int fd) {
  const auto slash = batch_dos_path.find_last_of("\\:");
  const std::string_view name = slash == std::string_view::npos ? batch_dos_path : batch_dos_path.substr(slash + 1);
  if (!dos::dos_names_equal(name, gobat::kGoBatName)) return nullptr;
  return LabelIndex::open(dos, batch_dos_path, fd);
}

std::unique_ptr<LabelIndex> LabelIndex::current(const dos::Dos& dos, std::string_view batch_dos_path, int fd) {
  if (auto index = open(dos, batch_dos_path, fd)) return index;
  return make(dos, batch_dos_path, fd);
}

std::string_view LabelIndex::bytes(std::uint64_t from, std::uint64_t to, std::uint64_t read_to) const {
  if (from < window_start_ || to > window_start_ + window_.size()) {
    window_.resize(std::max(to, read_to) - from);
    window_start_ = from;
    std::size_t got = 0;
    while (got < window_.size()) {
      const ssize_t n = ::pread(file_->descriptor(), window_.data() + got, window_.size() - got,
                                static_cast<off_t>(from + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        window_.clear();
        throw IndexNotUsable{};
      }
      got += static_cast<std::size_t>(n);
    }
  }
  return std::string_view(window_).substr(from - window_start_, to - from);
}

std::pair<std::uint64_t, std::string_view> LabelIndex::line_holding(std::uint64_t lo, std::uint64_t at) const {
  const std::uint64_t from = at - std::min(at - lo, kLongestIndexLine);
  const std::string_view window = bytes(from, std::min(state_.size, at + kLongestIndexLine));
  const std::size_t pos = at - from;
  const auto before = pos == 0 ? std::string_view::npos : window.rfind('\n', pos - 1);
  if (before == std::string_view::npos && from > lo) throw IndexNotUsable{};
  const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
  const auto feed = window.find('\n', pos);
  if (feed == std::string_view::npos) throw IndexNotUsable{};
  return {from + start, window.substr(start, feed - start)};
}

std::string_view LabelIndex::line_at(std::uint64_t at) const {
  const std::string_view window =
      bytes(at, std::min(state_.size, at + kLongestIndexLine), std::min(state_.size, at + kReadAhead));
  const auto feed = window.find('\n');
  if (feed == std::string_view::npos) throw IndexNotUsable{};
  return window.substr(0, feed);
}

void LabelIndex::check_unchanged() const {
  if (state_of(file_->descriptor()) != state_) throw IndexNotUsable{};
}

std::uint64_t LabelIndex::lower_bound(std::string_view label, std::uint64_t start, std::uint64_t lo,
                                       std::uint64_t hi) const {
  const std::uint64_t end = hi;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    const auto [at, line] = line_holding(lo, mid);
    if (comes_before(entry_of_index_line(line), {label, {start, 0}})) {
      lo = at + line.size() + 1;
    } else {
      hi = at;
    }
  }
  return std::min(lo, end);
}

std::optional<LabelLine> LabelIndex::find(std::string_view label, std::uint64_t from) const {
  std::optional<LabelLine> found;
  for (const std::uint64_t start : {from, std::uint64_t{0}}) {
    const std::uint64_t at = lower_bound(label, start);
    if (at >= labels_end_) continue;
    const IndexEntry entry = entry_of_index_line(line_at(at));
    if (compare_names(entry.label, label) == 0 && (start == from || entry.line.start < from)) {
      found = entry.line;
      break;
    }
  }
  // A file rewritten under the search may have said "not there" wrongly.
  check_unchanged();
  return found;
}

std::vector<std::pair<std::string, LabelLine>> LabelIndex::complete(std::string_view prefix, std::size_t limit) const {
  std::vector<std::pair<std::string, LabelLine>> found;
  for (std::uint64_t at = lower_bound(prefix, 0); at < labels_end_ && found.size() < limit;) {
    const std::string_view line = line_at(at);
    at += line.size() + 1;
    const IndexEntry entry = entry_of_index_line(line);
    if (!begins_with_name(entry.label, prefix)) break;
    if (!found.empty() && compare_names(entry.label, found.back().first) == 0) continue;
    found.emplace_back(entry.label, entry.line);
  }
  check_unchanged();
  return found;
}

std::vector<LabelLine> LabelIndex::lines_of(std::string_view label) const {
  std::vector<LabelLine> lines;
  for (std::uint64_t at = lower_bound(label, 0); at < labels_end_;) {
    const std::string_view line = line_at(at);
    at += line.size() + 1;
    const IndexEntry entry = entry_of_index_line(line);
    if (compare_names(entry.label, label) != 0) break;
    lines.push_back(entry.line);
  }
  check_unchanged();
  return lines;
}

IndexBuilder::IndexBuilder(std::string scratch_dir, const SkipList& skip, SortLimits labels, SortLimits blocks)
    : labels_(scratch_dir, labels), blocks_(scratch_dir, skip, blocks) {}

void IndexBuilder::add(std::string_view label, const LabelLine& line, std::string_view text) {
  if (!is_indexed_label(label)) return;
  labels_.add(label, line);
  blocks_.add(label, line, text);
}

std::uint64_t IndexBuilder::place(std::string_view stamp, const Place& place) {
  // The first line's lengths have a fixed width, so the label lines' place
  // is known before the block section's size is: the parts of their order
  // are merged side by side into their places while the blocks are put in
  // order.
  const std::uint64_t labels = labels_.sorted_size();
  const std::uint64_t lines_at = stamp.size() + 2 * kLengthDigits + 2;
  std::uint64_t blocks = 0;
  const auto order_labels = [&] {
    const auto parts = labels_.sorted_parts(labels_.merge_parts());
    std::vector<std::function<void()>> merges;
    std::uint64_t at = lines_at;
    for (const IndexSorter::SortedPart& part : parts) {
      merges.push_back([&, at] {
        std::uint64_t put = at;
        labels_.write_part(part, [&](std::string_view bytes) {
          place(put, bytes);
          put += bytes.size();
        });
        if (put - at != part.line_bytes) throw std::system_error(EIO, std::generic_category(), "an index part's size");
      });
      at += part.line_bytes;
    }
    process::run_side_by_side(merges);
  };
  process::run_side_by_side({[&] { blocks = blocks_.prepare(); }, order_labels});
  std::uint64_t at = lines_at + labels;
  const auto put = [&](std::string_view bytes) {
    place(at, bytes);
    at += bytes.size();
  };
  blocks_.write(put);
  place(0, std::string(stamp) + fixed_width(labels) + " " + fixed_width(labels + blocks) + "\n");
  return at;
}

std::optional<LabelIndex::BlockSection> LabelIndex::read_block_section() const {
  try {
    const std::string_view head = line_at(labels_end_);
    if (!head.starts_with(kBlocksHead)) return std::nullopt;
    const auto numbers = numbers_of(head.substr(kBlocksHead.size()), 3);
    if (!numbers) return std::nullopt;
    const auto [records, group_bytes, skip_bytes] = std::tuple((*numbers)[0], (*numbers)[1], (*numbers)[2]);
    BlockSection section;
    const std::uint64_t skip_at = labels_end_ + head.size() + 1;
    section.groups_begin = skip_at + skip_bytes;
    section.groups_end = section.groups_begin + group_bytes;
    section.ranked_at = section.groups_end;
    section.keyed_at = section.ranked_at + records * kRankedBytes;
    section.records = records;
    const std::uint64_t most = state_.size;
    if (skip_bytes > most || group_bytes > most || records > most ||
        section.keyed_at + records * kKeyedBytes != state_.size)
      return std::nullopt;
    section.skip_text = std::string(bytes(skip_at, section.groups_begin));
    return section;
  } catch (const IndexNotUsable&) {
    return std::nullopt;
  }
}

std::optional<std::string_view> LabelIndex::blocks_skip_text() const {
  if (!blocks_) return std::nullopt;
  return blocks_->skip_text;
}

std::optional<BlockGroup> LabelIndex::block_group(std::string_view folded_label) const {
  if (!blocks_) return std::nullopt;
  const std::uint64_t at = lower_bound(folded_label, 0, blocks_->groups_begin, blocks_->groups_end);
  if (at >= blocks_->groups_end) return std::nullopt;
  const IndexEntry entry = entry_of_index_line(line_at(at));
  if (entry.label != folded_label) return std::nullopt;
  const BlockGroup group{entry.line.start, entry.line.next};
  if (group.first > blocks_->records || group.count > blocks_->records - group.first) throw IndexNotUsable{};
  check_unchanged();
  return group;
}

RankedBlock LabelIndex::ranked_block(const BlockGroup& group, std::uint64_t place) const {
  if (place >= group.count) throw IndexNotUsable{};
  const std::uint64_t at = blocks_->ranked_at + (group.first + place) * kRankedBytes;
  const std::string_view record = bytes(at, at + kRankedBytes);
  return {get_u64(record.data()), get_u64(record.data() + 8)};
}

std::vector<std::uint64_t> LabelIndex::places_with_key(const BlockGroup& group, std::uint64_t key) const {
  const auto key_at = [&](std::uint64_t k) {
    const std::uint64_t at = blocks_->keyed_at + (group.first + k) * kKeyedBytes;
    // Probes far apart read little each; those close at the end share.
    return bytes(at, at + kKeyedBytes, std::min(state_.size, at + kKeyedBytes * 32));
  };
  std::uint64_t lo = 0;
  std::uint64_t hi = group.count;
  while (lo < hi) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    if (get_u64(key_at(mid).data()) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  std::vector<std::uint64_t> places;
  for (; lo < group.count; ++lo) {
    const std::string_view record = key_at(lo);
    if (get_u64(record.data()) != key) break;
    std::uint32_t place = 0;
    for (int k = 3; k >= 0; --k) place = (place << 8) | static_cast<unsigned char>(record[8 + static_cast<std::size_t>(k)]);
    places.push_back(place);
  }
  check_unchanged();
  return places;
}

void index_batch_file(const dos::Dos& dos, std::string_view batch_dos_path) {
  try {
    LabelIndex::make(dos, batch_dos_path, dos.open_read(batch_dos_path)->descriptor());
  } catch (const dos::DosError&) {
  }
}

std::optional<LabelLine> goto_search(const LabelIndex* index, int fd, std::string_view label, std::uint64_t from) {
  if (index && is_indexed_label(label)) {
    try {
      const auto found = index->find(label, from);
      if (!found || line_carries(fd, *found, label)) return found;
    } catch (const IndexNotUsable&) {
    }
  }
  auto found = find_label(fd, label, from);
  if (!found && from > 0) found = find_label(fd, label, 0, from);
  return found;
}

std::vector<std::string> complete_label(const LabelIndex* index, int fd, std::string_view prefix, std::size_t limit) {
  if (!index) return complete_from_file(fd, prefix, limit);
  std::vector<std::pair<std::string, LabelLine>> offered;
  try {
    offered = index->complete(prefix, limit);
  } catch (const IndexNotUsable&) {
    return complete_from_file(fd, prefix, limit);
  }
  std::vector<std::string> labels;
  for (auto& [label, line] : offered) {
    if (label_read_back(fd, line) != label) return complete_from_file(fd, prefix, limit);
    labels.push_back(std::move(label));
  }
  return labels;
}

}  // namespace pk::gobat
