#pragma once
// A batch file read line by line, streamed: never held in memory whole.
// It is read from a source that can start again at the top, as GOTO needs.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "gobat/label_index.h"
#include "gobat/label_search.h"
#include "dos/text_input.h"

namespace pk::dos {

// GOTO's fast search in a batch file.
class LabelSearch {
 public:
  virtual ~LabelSearch() = default;
  // The first line that carries the label, forward from `from` (a line
  // start), then from the top. Throws std::system_error when the file
  // cannot be read so (a pipe): the reader then reads on line by line.
  virtual std::optional<gobat::LabelLine> find_label(std::string_view label, std::uint64_t from) = 0;
};

// A batch file's bytes, which can be read again from the top.
class BatchSource : public TextSource {
 public:
  // Reading starts again at the first byte.
  virtual void rewind() = 0;
  // Reading goes on at that offset, the start of a line found by the label
  // search. Throws std::system_error when the source cannot move there.
  virtual void seek(std::uint64_t offset) = 0;
  // The size in bytes, 0 when it is not known: it sizes the label filter.
  virtual std::uintmax_t size() const = 0;
  // The source's fast label search; none (as this default gives) for bytes
  // that cannot be searched so: the reader then reads on line by line.
  virtual LabelSearch* label_search() { return nullptr; }
};

class BatchFile {
 public:
  // The batch file at the DOS path. GOTO searches it in blocks, and through
  // its label index when the caller hands the way to open one (GO.BAT's).
  BatchFile(const Dos& dos, std::string dos_path, gobat::IndexOpener open_index = {});
  explicit BatchFile(std::unique_ptr<BatchSource> source);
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

  const std::string& dos_path() const { return source_->dos_path(); }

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
  // True when a byte of the file is waiting; a long search for a label ends
  // on a signal too.
  bool more();
  // Appends the rest of the current line to line, keeping at most
  // kLongestLine + 1 bytes; false when no line is left.
  bool take_line(std::string& line);
  bool scan_for(std::string_view label);
  // Reads on from a line start found by the label search.
  void resume_at(std::uint64_t offset);

  std::unique_ptr<BatchSource> source_;
  TextInput input_;
  std::uint64_t frontier_ = 0;  // file offset up to which labels are in seen_
  LabelFilter seen_;
};

}  // namespace pk::dos
