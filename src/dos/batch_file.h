#pragma once
// A batch file read line by line, streamed: never held in memory whole.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"

namespace pk::dos {

class LabelIndex;

class BatchFile {
 public:
  BatchFile(const Dos& dos, std::string dos_path);
  ~BatchFile();

  // The next line without its CR LF; nothing at the end of the file (or at
  // a Ctrl-Z). A line longer than kLongestLine comes back cut to
  // kLongestLine + 1 bytes, the rest of it read past, so that the caller can
  // tell it and memory stays small whatever the file holds.
  std::optional<std::string> next_line();
  // Reads on from the line after the first label line (":NAME") that
  // carries the label, compared without regard to case; false when none does.
  // The labels of the lines read so far are remembered in a small filter:
  // a label that none of them carries is looked for onward from here, then
  // from the top, so a jump to the end of a long file reads it only once;
  // any other rewinds.
  bool go_to(std::string_view label);

  const std::string& dos_path() const { return dos_path_; }

 private:
  // Labels seen, as a Bloom filter: "maybe" or "surely not".
  class LabelFilter {
   public:
    // Sized to a file of file_size bytes, so a small batch file costs little.
    explicit LabelFilter(std::uintmax_t file_size);
    void add(std::string_view label);
    bool may_hold(std::string_view label) const;

   private:
    std::array<std::size_t, 2> slots(std::string_view label) const;
    std::vector<bool> bits_;
  };

  void rewind();
  bool fill();
  // Where the line at position_ ends in buffer_ (npos when beyond it); a
  // Ctrl-Z ends the file there.
  std::size_t line_end();
  // Appends the rest of the current line to line, keeping at most
  // kLongestLine + 1 bytes; false when no line is left.
  bool take_line(std::string& line);
  bool scan_for(std::string_view label);
  // Reads on from a line start found by the label search.
  void resume_at(std::uint64_t offset);

  const Dos& dos_;
  std::string dos_path_;
  std::unique_ptr<InputFile> file_;
  std::string buffer_;
  std::size_t position_ = 0;
  std::size_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::size_t frontier_ = 0;      // file offset up to which labels are in seen_
  LabelFilter seen_;
  bool ended_ = false;
  // The label index beside the file, looked for at the first GOTO after
  // each opening.
  std::unique_ptr<LabelIndex> index_;
  bool index_looked_for_ = false;
};

// The label a line carries (":END" carries END), or nothing when it is no
// label line.
std::optional<std::string_view> label_of(std::string_view line);

}  // namespace pk::dos
