#include "gobat/label_index_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "process/side_by_side.h"
#include "text/ascii.h"

namespace pk::gobat {

namespace {

// Each merged run is read through a buffer of this size, which holds the
// longest entry of a run many times over.
constexpr std::size_t kReadBuffer = 64 * 1024;
// What a part's merge reads each run through at the least: the longest
// entry and more.
constexpr std::size_t kLeastReadBuffer = 8 * 1024;
constexpr std::size_t kWriteBuffer = 64 * 1024;

// An offset as the index writes it.
class Decimal {
 public:
  explicit Decimal(std::uint64_t value) : size_(static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_)) {}
  std::string_view text() const { return {digits_, size_}; }

 private:
  char digits_[20];
  std::size_t size_;
};

// An entry of a run in the scratch file: the label's size, where its line
// and the next begin, then the label.
constexpr std::size_t kEntryHead = sizeof(std::uint16_t) + 2 * sizeof(std::uint64_t);
// How far apart the samples of a run lie, at most (and an entry more): a
// part's beginning is looked for in no more of a run than this. Runs of
// less than 32 times the most have samples a 32nd of a run apart, the
// least of which is this least.
constexpr std::uint64_t kMostSampleDistance = 64 * 1024;
constexpr std::uint64_t kLeastSampleDistance = 1024;
// The fewest lines in memory that are sorted in parts at the end.
constexpr std::size_t kSortedInPartsFrom = 16 * 1024;

[[noreturn]] void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

std::uint64_t number(std::string_view text) {
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The first sixteen bytes of a label in upper case, zero padded, as two
// numbers whose order is theirs: two labels whose keys differ compare as
// their keys do, and two that fit in their keys compare as their keys and
// then their lengths do.
constexpr std::size_t kKeyBytes = 16;

struct Key {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  auto operator<=>(const Key&) const = default;
};

// Eight bytes, each ASCII letter in upper case, all at once: a byte from a
// to z has its 0x20 bit cleared.
std::uint64_t upper_eight(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const std::uint64_t seven = bytes & ~kHigh;
  const std::uint64_t from_a = seven + (0x80 - 'a') * kOnes;      // high bit: at least 'a'
  const std::uint64_t past_z = seven + (0x80 - 'z' - 1) * kOnes;  // high bit: above 'z'
  const std::uint64_t lower = from_a & ~past_z & ~bytes & kHigh;
  return bytes ^ (lower >> 2);
}

// Eight bytes as a number whose order is theirs, the first the highest.
std::uint64_t ordered(const unsigned char* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

Key key_of(std::string_view label) {
  unsigned char bytes[kKeyBytes] = {};
  std::memcpy(bytes, label.data(), std::min(label.size(), kKeyBytes));
  return {upper_eight(ordered(bytes)), upper_eight(ordered(bytes + 8))};
}

// A file without a name: in the directory when it takes one, else in the
// temporary directory.
int open_scratch(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::FILE* file = std::tmpfile();
  if (!file) throw_errno("making a scratch file");
  fd = ::fcntl(::fileno(file), F_DUPFD_CLOEXEC, 0);
  std::fclose(file);
  if (fd < 0) throw_errno("making a scratch file");
  return fd;
}

}  // namespace

std::uint64_t index_line_bytes(std::string_view label, const LabelLine& line) {
  return label.size() + Decimal(line.start).text().size() + Decimal(line.next).text().size() + 3;
}

bool is_indexed_label(std::string_view label) {
  return label.size() <= kLongestIndexedLabel && label.find('\n') == std::string_view::npos;
}

int compare_names(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(text::ascii_upper(a[i]));
    const auto y = static_cast<unsigned char>(text::ascii_upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

IndexEntry entry_of_index_line(std::string_view line) {
  const auto second = line.rfind('\t');
  const auto first = second == std::string_view::npos || second == 0 ? std::string_view::npos : line.rfind('\t', second - 1);
  if (first == std::string_view::npos) return {line, {}};
  return {line.substr(0, first), {number(line.substr(first + 1, second - first - 1)), number(line.substr(second + 1))}};
}

bool comes_before(const IndexEntry& a, const IndexEntry& b) {
  const int order = compare_names(a.label, b.label);
  return order < 0 || (order == 0 && a.line.start < b.line.start);
}

ScratchFile::ScratchFile(const std::string& dir) : fd_(open_scratch(dir)) { buffer_.reserve(kWriteBuffer); }

ScratchFile::~ScratchFile() { ::close(fd_); }

void ScratchFile::append(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kWriteBuffer) flush();
  buffer_.append(bytes);
}

void ScratchFile::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    const ssize_t put = ::pwrite(fd_, rest.data(), rest.size(), static_cast<off_t>(written_));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw_errno("writing a scratch file");
    rest.remove_prefix(static_cast<std::size_t>(put));
    written_ += static_cast<std::uint64_t>(put);
  }
  buffer_.clear();
}

void ScratchFile::read_at(std::uint64_t at, char* into, std::size_t size) const {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd_, into + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno("reading a scratch file");
    if (n == 0) throw std::system_error(EIO, std::generic_category(), "reading a scratch file");
    got += static_cast<std::size_t>(n);
  }
}

void ScratchFile::copy_out(const std::function<void(std::string_view)>& write) {
  flush();
  std::string batch(kReadBuffer, '\0');
  for (std::uint64_t at = 0; at < written_;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(batch.size(), written_ - at));
    read_at(at, batch.data(), size);
    write(std::string_view(batch).substr(0, size));
    at += size;
  }
}

// An entry of a run in the scratch file, sampled when it is the run's first
// or lies a sample's distance past the last sample.
void IndexSorter::write_entry(std::string_view label, const LabelLine& line) {
  const std::uint64_t at = scratch_->size();
  if (sampling_.empty() || at - sampling_.back().at >= sample_distance_)
    sampling_.push_back({std::string(label), at, run_line_bytes_});
  run_line_bytes_ += index_line_bytes(label, line);
  char head[kEntryHead];
  const auto label_size = static_cast<std::uint16_t>(label.size());
  std::memcpy(head, &label_size, sizeof label_size);
  std::memcpy(head + sizeof label_size, &line.start, sizeof line.start);
  std::memcpy(head + sizeof label_size + sizeof line.start, &line.next, sizeof line.next);
  scratch_->append(std::string_view(head, kEntryHead));
  scratch_->append(label);
}

namespace {

// What the order of the index looks at: the label's key first, which
// settles most comparisons, then the rest of the label (compared by `tails`
// only when both are longer than their keys) and the place. Below zero,
// zero or above as the first sorts before, with or after the second.
template <typename Tails>
[[gnu::always_inline]] inline int order_of(const Key& key, std::size_t size, std::uint64_t start, const Key& other_key, std::size_t other_size,
             std::uint64_t other_start, Tails tails) {
  if (key != other_key) return key < other_key ? -1 : 1;
  if (size > kKeyBytes && other_size > kKeyBytes) {
    if (const int order = tails(); order != 0) return order;
  } else if (size != other_size) {
    return size < other_size ? -1 : 1;
  }
  return start == other_start ? 0 : (start < other_start ? -1 : 1);
}

}  // namespace

struct IndexSorter::Item {
  Key key;
  std::string_view label;
  std::uint64_t start;

  int compare(const Item& other) const {
    return order_of(key, label.size(), start, other.key, other.label.size(), other.start,
                    [&] { return compare_names(label.substr(kKeyBytes), other.label.substr(kKeyBytes)); });
  }
};

namespace {

// Lines alike in label and start (never two label lines of one file, but
// other uses of the sort) go by their second number, here and in the sort
// of a run, so that the order is one however the runs fell.
bool sorts_before(int order, std::uint64_t next, std::uint64_t other_next) {
  return order < 0 || (order == 0 && next < other_next);
}

}  // namespace

// One label line in a run in memory; the run's text holds the label and,
// after it, where the next line begins.
struct IndexSorter::Record {
  Key key;
  std::uint64_t start;
  std::uint32_t at;
  std::uint16_t label_size;
};

// One sorted run of the scratch file read entry by entry.
class IndexSorter::RunReader {
 public:
  RunReader(const ScratchFile& scratch, std::uint64_t begin, std::uint64_t end, std::size_t buffer = kReadBuffer)
      : scratch_(scratch), next_(begin), end_(end), buffer_(buffer, '\0') {
    advance();
  }

  bool done() const { return done_; }
  // Where the entry at hand lies in the scratch file.
  std::uint64_t position() const { return next_ - filled_ + at_; }
  const Item& item() const { return item_; }
  const LabelLine& line() const { return line_; }

  void advance() {
    at_ += used_;
    used_ = 0;
    if (!whole_entry_at_hand()) {
      done_ = true;
      return;
    }
    const char* head = buffer_.data() + at_;
    std::uint16_t label_size = 0;
    std::memcpy(&label_size, head, sizeof label_size);
    std::memcpy(&line_.start, head + sizeof label_size, sizeof line_.start);
    std::memcpy(&line_.next, head + sizeof label_size + sizeof line_.start, sizeof line_.next);
    const std::string_view label(head + kEntryHead, label_size);
    item_ = {key_of(label), label, line_.start};
    used_ = kEntryHead + label_size;
  }

 private:
  std::size_t at_hand() const { return filled_ - at_; }

  // False at the end of the run; else the next entry lies whole in the
  // buffer, read on when it has to be.
  bool whole_entry_at_hand() {
    if (at_hand() < kEntryHead) refill();
    if (at_hand() == 0) return false;
    if (at_hand() < kEntryHead) throw std::system_error(EIO, std::generic_category(), "a scratch file's run");
    std::uint16_t label_size = 0;
    std::memcpy(&label_size, buffer_.data() + at_, sizeof label_size);
    if (at_hand() < kEntryHead + label_size) refill();
    if (at_hand() < kEntryHead + label_size) throw std::system_error(EIO, std::generic_category(), "a scratch file's run");
    return true;
  }

  // Moves what is left of the buffer to its front and reads on behind it.
  void refill() {
    const std::size_t rest = at_hand();
    std::memmove(buffer_.data(), buffer_.data() + at_, rest);
    at_ = 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - rest, end_ - next_));
    scratch_.read_at(next_, buffer_.data() + rest, wanted);
    next_ += wanted;
    filled_ = rest + wanted;
  }

  const ScratchFile& scratch_;
  std::uint64_t next_;
  std::uint64_t end_;
  std::string buffer_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
  std::size_t used_ = 0;
  bool done_ = false;
  Item item_;
  LabelLine line_;
};

IndexSorter::IndexSorter(std::string scratch_dir, SortLimits limits)
    : scratch_dir_(std::move(scratch_dir)),
      limits_(limits) {
  limits_.run_bytes = std::max(limits_.run_bytes, sizeof(Record) + kLongestIndexedLabel + sizeof(std::uint64_t));
  limits_.runs_merged = std::max<std::size_t>(2, limits_.runs_merged);
  sample_distance_ = std::clamp<std::uint64_t>(limits_.run_bytes / 32, kLeastSampleDistance, kMostSampleDistance);
}

IndexSorter::~IndexSorter() = default;

std::size_t IndexSorter::merge_parts() const {
  constexpr std::size_t kMostParts = 8;
  return limits_.parts != 0 ? limits_.parts : std::min<std::size_t>(kMostParts, process::usable_processors());
}

void IndexSorter::add(std::string_view label, const LabelLine& line) {
  const std::size_t needed = sizeof(Record) + label.size() + sizeof line.next;
  if (records_.size() * sizeof(Record) + text_.size() + needed > limits_.run_bytes) spill_run();
  if (records_.capacity() == 0) {
    // Room for a run of the shortest labels or of the longest; only what a
    // run fills is ever touched.
    records_.reserve(limits_.run_bytes / sizeof(Record));
    text_.reserve(limits_.run_bytes);
  }
  records_.push_back({key_of(label), line.start, static_cast<std::uint32_t>(text_.size()),
                      static_cast<std::uint16_t>(label.size())});
  text_.append(label);
  text_.append(reinterpret_cast<const char*>(&line.next), sizeof line.next);
  sorted_size_ += index_line_bytes(label, line);
}

std::string_view IndexSorter::label_of(const Record& record) const {
  return std::string_view(text_).substr(record.at, record.label_size);
}

LabelLine IndexSorter::line_of(const Record& record) const {
  LabelLine line{record.start, 0};
  std::memcpy(&line.next, text_.data() + record.at + record.label_size, sizeof line.next);
  return line;
}

void IndexSorter::sort_records(std::size_t from, std::size_t to) {
  const auto begin = records_.begin();
  std::sort(begin + static_cast<std::ptrdiff_t>(from), begin + static_cast<std::ptrdiff_t>(to),
            [this](const Record& a, const Record& b) {
              const int order = order_of(a.key, a.label_size, a.start, b.key, b.label_size, b.start, [&] {
                return compare_names(label_of(a).substr(kKeyBytes), label_of(b).substr(kKeyBytes));
              });
              return order != 0 ? order < 0 : line_of(a).next < line_of(b).next;
            });
}

void IndexSorter::spill_run(std::size_t parts) {
  if (records_.empty()) return;
  const std::size_t chunk = (records_.size() + parts - 1) / parts;
  std::vector<std::function<void()>> sorts;
  for (std::size_t from = 0; from < records_.size(); from += chunk)
    sorts.push_back([this, from, to = std::min(records_.size(), from + chunk)] { sort_records(from, to); });
  process::run_side_by_side(sorts);
  if (!scratch_) scratch_ = std::make_unique<ScratchFile>(scratch_dir_);
  for (std::size_t from = 0; from < records_.size(); from += chunk) {
    const std::uint64_t begin = scratch_->size();
    for (std::size_t k = from; k < std::min(records_.size(), from + chunk); ++k)
      write_entry(label_of(records_[k]), line_of(records_[k]));
    end_run(begin, runs_);
  }
  records_.clear();
  text_.clear();
}

void IndexSorter::end_run(std::uint64_t begin, std::vector<Run>& runs) {
  scratch_->flush();
  runs.push_back({{begin, scratch_->size()}, std::move(sampling_), run_line_bytes_});
  sampling_.clear();
  run_line_bytes_ = 0;
}

void IndexSorter::merge(const std::vector<Span>& spans, const Visit& visit, std::size_t read_buffer) const {
  std::vector<RunReader> readers;
  readers.reserve(spans.size());
  for (const Span& span : spans) readers.emplace_back(*scratch_, span.begin, span.end, read_buffer);
  // A heap of the readers not yet done, the one with the first entry on top.
  std::vector<RunReader*> heap;
  for (RunReader& reader : readers) {
    if (!reader.done()) heap.push_back(&reader);
  }
  const auto later = [](const RunReader* a, const RunReader* b) {
    return sorts_before(b->item().compare(a->item()), b->line().next, a->line().next);
  };
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    RunReader* first = heap.back();
    visit(first->item().label, first->line());
    first->advance();
    if (first->done()) {
      heap.pop_back();
    } else {
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }
}

// The labels that begin the parts after the first: samples of every run,
// evenly apart in the order of the index, each after the one before.
std::vector<std::string> IndexSorter::cuts(std::size_t parts) const {
  std::vector<const std::string*> samples;
  for (const Run& run : runs_)
    for (const Sample& sample : run.samples) samples.push_back(&sample.label);
  std::sort(samples.begin(), samples.end(),
            [](const std::string* a, const std::string* b) { return compare_names(*a, *b) < 0; });
  std::vector<std::string> cuts;
  for (std::size_t k = 1; k < parts; ++k) {
    const std::string& label = *samples[k * samples.size() / parts];
    if (compare_names(label, cuts.empty() ? *samples.front() : cuts.back()) > 0) cuts.push_back(label);
  }
  return cuts;
}

// Where the run's first entry whose label is not before the cut lies (its
// end when there is none): read on from the last sample before the cut.
IndexSorter::Reach IndexSorter::where_labels_reach(const Run& run, std::string_view cut) const {
  Reach reach{run.span.begin, 0};
  for (const Sample& sample : run.samples) {
    if (compare_names(sample.label, cut) >= 0) break;
    reach = {sample.at, sample.lines_before};
  }
  for (RunReader reader(*scratch_, reach.at, run.span.end); !reader.done(); reader.advance()) {
    if (compare_names(reader.item().label, cut) >= 0) return {reader.position(), reach.lines_before};
    reach.lines_before += index_line_bytes(reader.item().label, reader.line());
  }
  return {run.span.end, run.line_bytes};
}

std::vector<IndexSorter::SortedPart> IndexSorter::sorted_parts(std::size_t parts) {
  // A run in memory large enough is sorted in parts side by side too, and
  // so goes to the scratch file.
  if (runs_.empty() && (parts == 1 || records_.size() < kSortedInPartsFrom)) {
    sort_records(0, records_.size());
    return {SortedPart{{}, kReadBuffer, sorted_size_}};
  }
  spill_run(parts);
  // The run's memory is not needed again.
  std::vector<Record>().swap(records_);
  std::string().swap(text_);
  // Merged a fixed number at a time into longer runs, until one merge
  // takes the rest.
  while (runs_.size() > limits_.runs_merged) {
    std::vector<Run> longer;
    for (std::size_t i = 0; i < runs_.size(); i += limits_.runs_merged) {
      std::vector<Span> group;
      for (std::size_t k = i; k < std::min(runs_.size(), i + limits_.runs_merged); ++k) group.push_back(runs_[k].span);
      const std::uint64_t begin = scratch_->size();
      merge(group, [this](std::string_view label, const LabelLine& line) { write_entry(label, line); }, kReadBuffer);
      end_run(begin, longer);
    }
    runs_ = std::move(longer);
  }
  const std::vector<std::string> labels_cut = cuts(parts);
  std::vector<SortedPart> sorted(labels_cut.size() + 1);
  for (const Run& run : runs_) {
    Reach begin{run.span.begin, 0};
    for (std::size_t k = 0; k < sorted.size(); ++k) {
      const Reach end = k < labels_cut.size() ? where_labels_reach(run, labels_cut[k]) : Reach{run.span.end, run.line_bytes};
      if (end.at > begin.at) sorted[k].spans.push_back({begin.at, end.at});
      sorted[k].line_bytes += end.lines_before - begin.lines_before;
      begin = end;
    }
  }
  // The parts share the memory that one merge reads through.
  for (SortedPart& part : sorted) part.read_buffer = std::max(kLeastReadBuffer, kReadBuffer / sorted.size());
  return sorted;
}

void IndexSorter::visit_part(const SortedPart& part, const Visit& visit) const {
  if (runs_.empty()) {
    for (const Record& r : records_) visit(label_of(r), line_of(r));
  } else {
    merge(part.spans, visit, part.read_buffer);
  }
}

void IndexSorter::visit_sorted(const Visit& visit) {
  for (const SortedPart& part : sorted_parts(1)) visit_part(part, visit);
}

void IndexSorter::write_part(const SortedPart& part, const std::function<void(std::string_view)>& write) const {
  // The lines go out in batches of about a write buffer.
  std::string lines;
  lines.reserve(kWriteBuffer + kLongestIndexedLabel + 64);
  visit_part(part, [&](std::string_view label, const LabelLine& at) {
    const Decimal start(at.start);
    const Decimal next(at.next);
    lines.append(label);
    lines += '\t';
    lines.append(start.text());
    lines += '\t';
    lines.append(next.text());
    lines += '\n';
    if (lines.size() >= kWriteBuffer) {
      write(lines);
      lines.clear();
    }
  });
  if (!lines.empty()) write(lines);
}

}  // namespace pk::gobat
