#include "interpreter/batch_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <system_error>

#include "interpreter/line_parsing.h"
#include "dos/paths.h"
#include "process/signals.h"
#include "text/ascii.h"

namespace pk::dos {

namespace {

// Small, as every batch file that CALL nests keeps one.
constexpr std::size_t kChunk = 16 * 1024;

// A label line takes three bytes at the least (":A" and its line end); GO.BAT
// spends some thirty on each of its blocks. A bit for every four bytes keeps
// false "maybe" answers rare there; the bounds keep it small either way.
constexpr std::uintmax_t kBytesPerBit = 4;
constexpr std::uintmax_t kFewestBits = 1024;
constexpr std::uintmax_t kMostBits = std::uintmax_t{1} << 23;

// A batch file on a DOS drive. Rewinding opens it anew, so that a file
// replaced since is read as it is now; GOTO searches it through the label
// index that open_index gives, looked for at the first GOTO after each
// opening, else in blocks.
class DosBatchSource final : public BatchSource, private LabelSearch {
 public:
  DosBatchSource(const Dos& dos, std::string dos_path, gobat::IndexOpener open_index)
      : dos_(dos), dos_path_(std::move(dos_path)), open_index_(std::move(open_index)),
        file_(dos_.open_read(dos_path_)) {}

  std::size_t read(char* buf, std::size_t n) override { return file_->read(buf, n); }
  const std::string& dos_path() const override { return dos_path_; }

  void rewind() override {
    file_ = dos_.open_read(dos_path_);
    index_looked_for_ = false;
  }

  void seek(std::uint64_t offset) override {
    if (::lseek(file_->descriptor(), static_cast<off_t>(offset), SEEK_SET) < 0) {
      throw std::system_error(errno, std::generic_category(), "seeking in a batch file");
    }
  }

  std::uintmax_t size() const override {
    struct stat info {};
    return ::fstat(file_->descriptor(), &info) == 0 && info.st_size > 0 ? static_cast<std::uintmax_t>(info.st_size)
                                                                        : 0;
  }

  LabelSearch* label_search() override { return this; }

 private:
  std::optional<gobat::LabelLine> find_label(std::string_view label, std::uint64_t from) override {
    if (!index_looked_for_) {
      if (open_index_) index_ = open_index_(dos_, dos_path_, file_->descriptor());
      index_looked_for_ = true;
    }
    return goto_search(index_.get(), file_->descriptor(), label, from);
  }

  const Dos& dos_;
  std::string dos_path_;
  gobat::IndexOpener open_index_;
  std::unique_ptr<InputFile> file_;
  std::unique_ptr<gobat::LabelIndex> index_;
  bool index_looked_for_ = false;
};

}  // namespace

BatchFile::BatchFile(const Dos& dos, std::string dos_path, gobat::IndexOpener open_index)
    : BatchFile(std::make_unique<DosBatchSource>(dos, std::move(dos_path), std::move(open_index))) {}

BatchFile::BatchFile(std::unique_ptr<BatchSource> source)
    : source_(std::move(source)), input_(*source_, kChunk), seen_(source_->size()) {}

BatchFile::~BatchFile() = default;

bool BatchFile::more() {
  if (input_.waiting().empty()) process::throw_if_terminated();
  return input_.more();
}

bool BatchFile::take_line(std::string& line) {
  if (!more()) return false;
  do {
    const std::string_view run = input_.waiting();
    const std::size_t end = run.find('\n');
    const std::size_t room = kLongestLine + 1 - std::min(line.size(), kLongestLine + 1);
    line.append(run.substr(0, std::min(std::min(end, run.size()), room)));
    if (end != std::string_view::npos) {
      input_.advance(end + 1);
      return true;
    }
    input_.advance(run.size());
  } while (more());
  return true;  // a last line without its line end
}

std::optional<std::string> BatchFile::next_line() {
  const std::uint64_t line_start = input_.offset();
  std::string line;
  if (!take_line(line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Only lines read in a row from the top count as seen: a stretch that a
  // fast jump passed over may hold labels the filter never saw.
  if (line_start == frontier_) {
    if (const auto label = gobat::label_of(line)) seen_.add(*label);
    frontier_ = input_.offset();
  }
  return line;
}

void BatchFile::rewind() {
  source_->rewind();
  input_.restart(0);
}

bool BatchFile::go_to(std::string_view label) {
  if (seen_.may_hold(label)) rewind();
  return scan_for(label);
}

void BatchFile::resume_at(std::uint64_t offset) {
  source_->seek(offset);
  input_.restart(offset);
}

// The first line that carries the label, as a reading from the top finds
// it: past the lines seen so far unless the filter says they may hold it. A
// source that cannot be searched so (a pipe, bytes in memory) is read on
// line by line from where it stands (go_to rewound it when it had to).
bool BatchFile::scan_for(std::string_view label) {
  if (LabelSearch* search = source_->label_search()) {
    try {
      const auto found = search->find_label(label, seen_.may_hold(label) ? 0 : frontier_);
      if (!found) return false;
      resume_at(found->next);
      return true;
    } catch (const std::system_error&) {
    }
  }
  while (const auto line = next_line()) {
    if (const auto carried = gobat::label_of(*line); carried && dos_names_equal(*carried, label)) return true;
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
