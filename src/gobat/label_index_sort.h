#pragma once
// The lines of a label index and their order, the sorting of a batch
// file's label lines into them in bounded memory: the lines are gathered in
// runs of a fixed size, and each run is sorted where it stands. When one run
// does not hold them all, the sorted runs wait in a scratch file that has no
// name (it goes with the process, however that ends) and are merged from
// there, a fixed number of runs at a time. The last merge can be cut into
// parts of the order, ranges of labels found through samples of the runs,
// that are merged at once in threads of their own.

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
  std::size_t parts = 1;                     // the parts of the last merge, merged at once (0: one a processor)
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

// The bytes of the index line "LABEL\tSTART\tNEXT\n" of a label line.
std::uint64_t index_line_bytes(std::string_view label, const LabelLine& line);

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
  // The bytes of the index lines of every label line added so far.
  std::uint64_t sorted_size() const { return sorted_size_; }

  using Visit = std::function<void(std::string_view label, const LabelLine& line)>;
  // Every label line added, in the order of the index. Throws
  // std::system_error when the scratch file fails.
  void visit_sorted(const Visit& visit);

  // A part of the order of the index: the lines of a range of labels.
  struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
  };
  struct SortedPart {
    std::vector<Span> spans;  // its entries in each sorted run, or none: the run in memory
    std::size_t read_buffer = 0;  // what its merge reads each run through
    std::uint64_t line_bytes = 0;  // the bytes that write_part writes
  };
  // The parts that the limits ask the last merge to be cut into: as many
  // as asked, or for 0 one a processor this process may use, at most eight.
  std::size_t merge_parts() const;
  // The order of the index cut into at most `parts` parts, one after
  // another, with every line of a label in one part (fewer parts when the
  // lines fit one run or the labels are few). Nothing may be added after.
  // Throws as visit_sorted does.
  std::vector<SortedPart> sorted_parts(std::size_t parts);
  // One part's lines in order, as visit_sorted gives them; or their index
  // lines, each with its line feed, a batch of whole lines at a time.
  // Parts apart may be visited at once, from threads of their own.
  void visit_part(const SortedPart& part, const Visit& visit) const;
  void write_part(const SortedPart& part, const std::function<void(std::string_view)>& write) const;

 private:
  class RunReader;
  struct Item;
  struct Record;
  // An entry now and then of a sorted run, where it lies in the scratch
  // file: the places to begin looking for where a part of the order begins.
  struct Sample {
    std::string label;
    std::uint64_t at = 0;
    std::uint64_t lines_before = 0;  // the index lines of the entries before it in its run
  };
  struct Run {
    Span span;
    std::vector<Sample> samples;
    std::uint64_t line_bytes = 0;
  };
  // A place in a run, with the bytes of the index lines before it.
  struct Reach {
    std::uint64_t at = 0;
    std::uint64_t lines_before = 0;
  };
  std::string_view label_of(const Record& record) const;
  LabelLine line_of(const Record& record) const;
  void sort_records(std::size_t from, std::size_t to);
  // The run in memory into the scratch file as the runs of its parts, each
  // sorted in a thread of its own.
  void spill_run(std::size_t parts = 1);
  void merge(const std::vector<Span>& spans, const Visit& visit, std::size_t read_buffer) const;
  void write_entry(std::string_view label, const LabelLine& line);
  void end_run(std::uint64_t begin, std::vector<Run>& runs);
  std::vector<std::string> cuts(std::size_t parts) const;
  Reach where_labels_reach(const Run& run, std::string_view cut) const;

  std::string scratch_dir_;
  SortLimits limits_;
  std::vector<Record> records_;  // the run in memory, in the order it came
  std::string text_;             // its labels, each with where the next line begins
  std::unique_ptr<ScratchFile> scratch_;
  std::vector<Run> runs_;         // the sorted runs in the scratch file
  std::vector<Sample> sampling_;  // the samples of the run being written
  std::uint64_t sample_distance_ = 0;
  std::uint64_t run_line_bytes_ = 0;  // the index lines of the run being written
  std::uint64_t sorted_size_ = 0;
};

}  // namespace pk::gobat
