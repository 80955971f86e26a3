#include "dos/batch_file.h"

#include "dos/command_line.h"
#include "dos/paths.h"

#include <unistd.h>

#include <functional>
#include <system_error>

#include "dos/label_index.h"

namespace pk::dos {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr char kEndOfFile = '\x1a';
constexpr std::string_view kLineEnds("\n\x1a", 2);

}  // namespace

std::optional<std::string_view> label_of(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != ':') return std::nullopt;
  return trim(line.substr(1));
}

BatchFile::BatchFile(const Dos& dos, std::string dos_path)
    : dos_(dos), dos_path_(std::move(dos_path)), file_(dos_.open_read(dos_path_)) {}

BatchFile::~BatchFile() = default;

bool BatchFile::fill() {
  if (ended_) return false;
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

std::optional<std::string> BatchFile::next_line() {
  for (;;) {
    const auto end = buffer_.find_first_of(kLineEnds, position_);
    if (end != std::string::npos && buffer_[end] == kEndOfFile) {
      buffer_.resize(end);  // nothing after a Ctrl-Z counts
      ended_ = true;
      continue;
    }
    const std::size_t line_start = buffer_start_ + position_;
    std::string line;
    if (end != std::string::npos) {
      line = buffer_.substr(position_, end - position_);
      position_ = end + 1;
    } else if (fill()) {
      continue;
    } else if (position_ < buffer_.size()) {
      line = buffer_.substr(position_);  // a last line without its line end
      position_ = buffer_.size();
    } else {
      return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line_start >= frontier_) {
      if (const auto label = label_of(line)) seen_.add(*label);
      frontier_ = buffer_start_ + position_;
    }
    return line;
  }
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

void BatchFile::LabelFilter::add(std::string_view label) {
  for (const std::size_t slot : slots(label)) bits_[slot] = true;
}

bool BatchFile::LabelFilter::may_hold(std::string_view label) const {
  const auto both = slots(label);
  return bits_[both[0]] && bits_[both[1]];
}

std::array<std::size_t, 2> BatchFile::LabelFilter::slots(std::string_view label) {
  const std::size_t hash = std::hash<std::string>{}(dos_upper(label));
  const std::size_t second = hash * 0x9E3779B97F4A7C15ULL + 0x7F4A7C15ULL;
  return {hash % kBits, (second >> 17) % kBits};
}

}  // namespace pk::dos
