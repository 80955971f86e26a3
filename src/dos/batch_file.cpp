#include "dos/batch_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <system_error>

#include "dos/command_line.h"
#include "dos/paths.h"
#include "dos/label_index.h"
#include "process/signals.h"
#include "text/ascii.h"

namespace pk::dos {

namespace {

// Small, as every batch file that CALL nests keeps one.
constexpr std::size_t kChunk = 16 * 1024;
constexpr char kEndOfFile = '\x1a';
constexpr std::string_view kLineEnds("\n\x1a", 2);

// A label line takes three bytes at the least (":A" and its line end); GO.BAT
// spends some thirty on each of its blocks. A bit for every four bytes keeps
// false "maybe" answers rare there; the bounds keep it small either way.
constexpr std::uintmax_t kBytesPerBit = 4;
constexpr std::uintmax_t kFewestBits = 1024;
constexpr std::uintmax_t kMostBits = std::uintmax_t{1} << 23;

std::uintmax_t size_of(const InputFile& file) {
  struct stat info {};
  return ::fstat(file.descriptor(), &info) == 0 && info.st_size > 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
}

}  // namespace

std::optional<std::string_view> label_of(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != ':') return std::nullopt;
  return trim(line.substr(1));
}

BatchFile::BatchFile(const Dos& dos, std::string dos_path)
    : dos_(dos), dos_path_(std::move(dos_path)), file_(dos_.open_read(dos_path_)), seen_(size_of(*file_)) {}

BatchFile::~BatchFile() = default;

bool BatchFile::fill() {
  if (ended_) return false;
  process::throw_if_terminated();  // a long search for a label ends on a signal too
  buffer_.erase(0, position_);
  buffer_start_ += position_;
  position_ = 0;
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  const std::size_t got = file_->read(buffer_.data() + old, kChunk);
  buffer_.resize(old + got);
  if (got == 0) ended_ = true;
  return got > 0;
}

std::size_t BatchFile::line_end() {
  const auto end = buffer_.find_first_of(kLineEnds, position_);
  if (end == std::string::npos || buffer_[end] != kEndOfFile) return end;
  buffer_.resize(end);  // nothing after a Ctrl-Z counts
  ended_ = true;
  return std::string::npos;
}

bool BatchFile::take_line(std::string& line) {
  bool any = false;
  for (;;) {
    const std::size_t end = line_end();
    const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
    any = any || stop > position_;
    const std::size_t room = kLongestLine + 1 - std::min(line.size(), kLongestLine + 1);
    line.append(buffer_, position_, std::min(stop - position_, room));
    if (end != std::string::npos) {
      position_ = end + 1;
      return true;
    }
    position_ = buffer_.size();
    if (!fill()) return any;  // a last line without its line end, or none
  }
}

std::optional<std::string> BatchFile::next_line() {
  const std::size_t line_start = buffer_start_ + position_;
  std::string line;
  if (!take_line(line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line_start >= frontier_) {
    if (const auto label = label_of(line)) seen_.add(*label);
    frontier_ = buffer_start_ + position_;
  }
  return line;
}

void BatchFile::rewind() {
  file_ = dos_.open_read(dos_path_);
  index_looked_for_ = false;
  buffer_.clear();
  position_ = 0;
  buffer_start_ = 0;
  ended_ = false;
}

bool BatchFile::go_to(std::string_view label) {
  if (seen_.may_hold(label)) rewind();
  return scan_for(label);
}

void BatchFile::resume_at(std::uint64_t offset) {
  if (::lseek(file_->descriptor(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw std::system_error(errno, std::generic_category(), "seeking in a batch file");
  }
  buffer_.clear();
  position_ = 0;
  buffer_start_ = static_cast<std::size_t>(offset);
  ended_ = false;
}

// Forward from the line after this one, then from the top. A file that
// cannot be read at an offset (a pipe) is read on line by line.
bool BatchFile::scan_for(std::string_view label) {
  const std::uint64_t here = buffer_start_ + position_;
  try {
    if (!index_looked_for_) {
      index_ = LabelIndex::open(dos_, dos_path_, file_->descriptor());
      index_looked_for_ = true;
    }
    const auto found = goto_search(index_.get(), file_->descriptor(), label, here);
    if (!found) return false;
    resume_at(found->next);
    return true;
  } catch (const std::system_error&) {
  }
  while (const auto line = next_line()) {
    if (const auto carried = label_of(*line); carried && dos_names_equal(*carried, label)) return true;
  }
  return false;
}

BatchFile::LabelFilter::LabelFilter(std::uintmax_t file_size)
    : bits_(static_cast<std::size_t>(std::clamp(file_size / kBytesPerBit, kFewestBits, kMostBits))) {}

void BatchFile::LabelFilter::add(std::string_view label) {
  for (const std::size_t slot : slots(label)) bits_[slot] = true;
}

bool BatchFile::LabelFilter::may_hold(std::string_view label) const {
  const auto both = slots(label);
  return bits_[both[0]] && bits_[both[1]];
}

std::array<std::size_t, 2> BatchFile::LabelFilter::slots(std::string_view label) const {
  const std::size_t hash = std::hash<std::string>{}(text::ascii_upper(label));
  const std::size_t second = hash * 0x9E3779B97F4A7C15ULL + 0x7F4A7C15ULL;
  return {hash % bits_.size(), (second >> 17) % bits_.size()};
}

}  // namespace pk::dos
