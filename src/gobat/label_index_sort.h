#pragma once
// The lines of a label index and their order, the sorting of a batch
// file's label lines into them in bounded memory: the lines are gathered in
// runs of a fixed size, and each run is sorted where it stands. When one run
// does not hold them all, the sorted runs wait in a scratch file that has no
// name (it goes with the process, however that ends) and are merged from
// there, a fixed number of runs at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gobat/label_search.h"

namespace pk::gobat {

// A label longer than this is left out of an index (no directory name is
// that long): GOTO looks for it in the batch file itself.
inline constexpr std::size_t kLongestIndexedLabel = 1024;
bool is_indexed_label(std::string_view label);

// Below zero, zero or above as a sorts before, with or after b, compared
// as DOS compares names.
int compare_names(std::string_view a, std::string_view b);

// One line of an index without its line feed: "LABEL\tSTART\tNEXT" (the
// label may hold a tab itself: the last two tabs separate the offsets).
struct IndexEntry {
  std::string_view label;
  LabelLine line;
};
IndexEntry entry_of_index_line(std::string_view line);

// The order of an index: by label, then by place in the batch file.
bool comes_before(const IndexEntry& a, const IndexEntry& b);

struct SortLimits {
  std::size_t run_bytes = 16 * 1024 * 1024;  // the memory of one run
  std::size_t runs_merged = 32;              // the runs that one merge reads at once
};

// A file without a name, in a directory when it takes one, else in the
// temporary directory (it goes with the process, however that ends):
// written at its end through a buffer, read anywhere that was written.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& dir);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  std::uint64_t size() const { return written_ + buffer_.size(); }
  void append(std::string_view bytes);
  void flush();
  // Exactly size bytes at the offset, of what was flushed.
  void read_at(std::uint64_t at, char* into, std::size_t size) const;
  // Everything written, a batch at a time.
  void copy_out(const std::function<void(std::string_view)>& write);

 private:
  int fd_;
  std::uint64_t written_ = 0;
  std::string buffer_;
};

class IndexSorter {
 public:
  // A scratch file, when one is needed, is made in scratch_dir (a host
  // directory), else in the temporary directory.
  explicit IndexSorter(std::string scratch_dir, SortLimits limits = {});
  ~IndexSorter();
  IndexSorter(const IndexSorter&) = delete;
  IndexSorter& operator=(const IndexSorter&) = delete;

  // One label line of the batch file; the label is an indexed one.
  void add(std::string_view label, const LabelLine& line);
  // The bytes that write_sorted will write, for every line added so far.
  std::uint64_t sorted_size() const { return sorted_size_; }
  // The index line of every label line added, each with its line feed, in
  // the order of the index, a batch of whole lines at a time. Throws
  // std::system_error when the scratch file fails.
  void write_sorted(const std::function<void(std::string_view)>& write);

  using Visit = std::function<void(std::string_view label, const LabelLine& line)>;
  // Every label line added, in the order of the index. Throws as
  // write_sorted does.
  void visit_sorted(const Visit& visit);

 private:
  class RunReader;
  struct Item;
  struct Record;
  struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };
  std::string_view label_of(const Record& record) const;
  LabelLine line_of(const Record& record) const;
  void sort_run();
  void spill_run();
  void merge(const std::vector<Span>& spans, const Visit& visit);
  void write_entry(std::string_view label, const LabelLine& line);

  std::string scratch_dir_;
  SortLimits limits_;
  std::vector<Record> records_;  // the run in memory, in the order it came
  std::string text_;             // its labels, each with where the next line begins
  std::unique_ptr<ScratchFile> scratch_;
  std::vector<Span> spans_;  // the sorted runs in the scratch file
  std::uint64_t sorted_size_ = 0;
};

}  // namespace pk::gobat
