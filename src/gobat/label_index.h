#pragma once
// An index of a batch file's label lines, kept beside it (GO.BAT's is
// GO.IDX): every label line's label and offsets, sorted as DOS compares
// names and then by place, and after them the blocks of each label in
// go's order (gobat/block_index.h). It carries the identity of the file it
// was made from (size, modification and change times, device and inode) and
// answers only for that very file, so a stale index is never used; every
// line that it names is read back before it counts. It is made in bounded memory,
// whatever the size of the file, and read from its own file a small window
// at a time with pread: a file that shrinks or is rewritten under a reader
// leaves the index not usable, never a fault, and the batch file itself is
// searched instead.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "gobat/block_index.h"
#include "gobat/label_index_sort.h"
#include "gobat/label_search.h"
#include "gobat/skip_list.h"

namespace pk::gobat {

// GO.BAT's index is GO.IDX: the name with the extension IDX.
std::string index_path_for(std::string_view batch_dos_path);

// Thrown by LabelIndex's searches when its file no longer reads as it did
// when it was opened: it shrank, or it was rewritten in place.
struct IndexNotUsable {};

// The making of an index: the batch file's label lines added in the file's
// order, each with the file's text from its start on (at least the block's
// three lines when it has them), then the index written whole.
class IndexBuilder {
 public:
  // Scratch files, when they are needed, are made in scratch_dir (a host
  // directory), else in the temporary directory. The blocks are put in go's
  // order under the skip list. The sorts' memory: the labels' and the
  // blocks' (also what one label's blocks may take in memory, sorted by
  // key), which together stay within what the labels' sort once took alone.
  // The last merges of both are cut into parts merged at once, one a
  // processor.
  IndexBuilder(std::string scratch_dir, const SkipList& skip, SortLimits labels = {8 * 1024 * 1024, 32, 0},
               SortLimits blocks = {4 * 1024 * 1024, 32, 0});

  void add(std::string_view label, const LabelLine& line, std::string_view text);
  // Bytes of the index at their offset, given from threads of their own
  // for parts apart, in no order.
  using Place = std::function<void(std::uint64_t at, std::string_view bytes)>;
  // The whole index through place: its first line the batch file's stamp
  // and the lengths of what follows (the label lines, all after the line),
  // then the label lines and the block section. Its size. Throws what place
  // throws, and std::system_error when a scratch file fails.
  std::uint64_t place(std::string_view stamp, const Place& place);

 private:
  IndexSorter labels_;
  BlockSectionBuilder blocks_;
};

// A label's blocks in the index's block section: where they start among
// its records and how many (none: the label declines, and GO.BAT's own
// lines tell its blocks).
struct BlockGroup {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
};

// A block of the section: its label line's offset in the batch file and
// the key of its drive and directory.
struct RankedBlock {
  std::uint64_t offset = 0;
  std::uint64_t key = 0;
};

class LabelIndex {
 public:
  // The index beside the batch file open on fd when it was made from that
  // very file; nothing otherwise.
  static std::unique_ptr<LabelIndex> open(const dos::Dos& dos, std::string_view batch_dos_path, int fd);
  // Makes the index of the file open on fd and keeps it beside the batch
  // file; nothing when the directory does not take it, or when something
  // other than a plain file (a FIFO, a device) stands in its place.
  static std::unique_ptr<LabelIndex> make(const dos::Dos& dos, std::string_view batch_dos_path, int fd);
  // The one beside the file when it is the file's own, else a new one, if
  // it can be made.
  static std::unique_ptr<LabelIndex> current(const dos::Dos& dos, std::string_view batch_dos_path, int fd);

  ~LabelIndex();
  LabelIndex(const LabelIndex&) = delete;
  LabelIndex& operator=(const LabelIndex&) = delete;

  // The first line at or after `from` that carries the label, else the
  // first one before it, as the index says. The label is an indexed one.
  // Throws IndexNotUsable.
  std::optional<LabelLine> find(std::string_view label, std::uint64_t from) const;
  // The labels that begin with the prefix, each once as spelt where it
  // first appears and with that line, in the order of their upper-case
  // forms; at most limit. Throws IndexNotUsable.
  std::vector<std::pair<std::string, LabelLine>> complete(std::string_view prefix, std::size_t limit) const;
  // Every line that carries the label, in the batch file's order, as the
  // index says. The label is an indexed one. Throws IndexNotUsable.
  std::vector<LabelLine> lines_of(std::string_view label) const;

  // The skip list (its canonical text) that the block section was ordered
  // under; nothing when the index has no block section.
  std::optional<std::string_view> blocks_skip_text() const;
  // The blocks of the label, folded as go compares names; nothing when the
  // section has no such label. Throws IndexNotUsable.
  std::optional<BlockGroup> block_group(std::string_view folded_label) const;
  // The block at a place (from 0) in go's order. Throws IndexNotUsable.
  RankedBlock ranked_block(const BlockGroup& group, std::uint64_t place) const;
  // The places in go's order of the group's blocks with that key, in no
  // set order. Throws IndexNotUsable.
  std::vector<std::uint64_t> places_with_key(const BlockGroup& group, std::uint64_t key) const;

 private:
  // Where the parts of the block section lie in the file.
  struct BlockSection {
    std::string skip_text;
    std::uint64_t groups_begin = 0;
    std::uint64_t groups_end = 0;
    std::uint64_t ranked_at = 0;
    std::uint64_t keyed_at = 0;
    std::uint64_t records = 0;
  };

  // What tells the index file as it was opened from one changed since.
  struct FileState {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const FileState&) const = default;
  };

  LabelIndex(std::unique_ptr<dos::InputFile> file, const FileState& state);
  // The state of a plain file open on fd; nothing for anything else.
  static std::optional<FileState> state_of(int fd);
  // The index offset of the first line of the lines from lo to hi whose
  // label and number are not below the key's.
  std::uint64_t lower_bound(std::string_view label, std::uint64_t start, std::uint64_t lo, std::uint64_t hi) const;
  std::uint64_t lower_bound(std::string_view label, std::uint64_t start) const {
    return lower_bound(label, start, first_line_, labels_end_);
  }
  // The block section that starts at labels_end_, when it reads as one.
  std::optional<BlockSection> read_block_section() const;
  // The line that holds the byte at `at`, starting no earlier than the line
  // start `lo`: where it starts, and its text without the line feed.
  std::pair<std::uint64_t, std::string_view> line_holding(std::uint64_t lo, std::uint64_t at) const;
  // The line that starts at `at`, without its line feed.
  std::string_view line_at(std::uint64_t at) const;
  // Bytes from..to of the file, from the window; when the window lacks
  // them, it is read anew from `from` to read_to (at least to `to`). Throws
  // IndexNotUsable when the file gives fewer.
  std::string_view bytes(std::uint64_t from, std::uint64_t to, std::uint64_t read_to = 0) const;
  // Throws IndexNotUsable when the file changed since it was opened.
  void check_unchanged() const;

  std::unique_ptr<dos::InputFile> file_;
  FileState state_;              // as opened
  std::uint64_t first_line_ = 0;  // after the stamp line
  std::uint64_t labels_end_ = 0;  // after the label lines
  std::optional<BlockSection> blocks_;
  mutable std::string window_;    // bytes of the file from window_start_ on
  mutable std::uint64_t window_start_ = 0;
};

// Opens the index of the batch file at the DOS path, open on fd, as
// LabelIndex::open does: what a caller hands the interpreter's GOTO.
using IndexOpener =
    std::function<std::unique_ptr<LabelIndex>(const dos::Dos& dos, std::string_view batch_dos_path, int fd)>;

// GO.BAT's index, the one the program keeps: LabelIndex::open for a batch
// file named GO.BAT, nothing for any other (whose GOTO then searches the
// file itself). What the program, doscmd and the go command hand GOTO.
std::unique_ptr<LabelIndex> open_go_bat_index(const dos::Dos& dos, std::string_view batch_dos_path, int fd);

// Makes the index of the batch file at the DOS path and keeps it beside
// it, so that GOTO finds any label at once. Without it GOTO reads the file
// itself: nothing is lost when it cannot be made, and nothing is said.
void index_batch_file(const dos::Dos& dos, std::string_view batch_dos_path);

// The stamp of the batch file open on fd as its index carries it: its
// length changes only with the file's size, device and inode. Throws
// std::system_error when the file cannot be looked at.
std::string index_stamp(int fd);

// An index written while its batch file is: the label lines given in the
// batch file's order (to an IndexBuilder), the index then written behind
// room for the stamp, and the stamp of the finished batch file put in front
// last, as the index takes its place beside the batch file. LabelIndex::make
// writes every index of a batch file read whole this way too.
class IndexWriter {
 public:
  // The new index of the batch file at the DOS path, beside it. Throws
  // DosError when it cannot be made there, or when something other than a
  // plain file (a FIFO, a device) stands at its name.
  IndexWriter(const dos::Dos& dos, std::string_view batch_dos_path,
              dos::Dos::Partial partial = dos::Dos::Partial::Named);
  ~IndexWriter();
  IndexWriter(const IndexWriter&) = delete;
  IndexWriter& operator=(const IndexWriter&) = delete;

  // As IndexBuilder::add.
  void add(std::string_view label, const LabelLine& line, std::string_view text) { builder_->add(label, line, text); }
  // The index of all that was added, behind room for a stamp of
  // stamp_size bytes. Throws DosError or std::system_error.
  void write_lines(std::size_t stamp_size);
  // Puts the stamp in front and the index in its place; false, and no
  // index there, when the stamp does not fill the room left for it.
  // Throws DosError.
  bool finish(const std::string& stamp);

 private:
  std::unique_ptr<IndexBuilder> builder_;  // until the lines are written
  std::unique_ptr<dos::OutputFile> out_;
  std::size_t stamp_size_ = 0;
  std::string first_line_;  // as written, with blanks for the stamp
};

// GOTO's search in a batch file open on fd: forward from `from` (a line
// start), then from the top; through the file's own index when there is
// one (each line it names is read back first), else through the file.
// Throws std::system_error as find_label does.
std::optional<LabelLine> goto_search(const LabelIndex* index, int fd, std::string_view label, std::uint64_t from);

// The labels of the batch file open on fd that begin with the prefix
// (compared as DOS compares names), each once as spelt where it first
// appears, in the order of their upper-case forms; at most limit of them.
// Labels too long for an index are not offered. Through the file's own
// index when there is one and every label it offers reads back from the
// file as it says, else from the file itself, in memory that the limit
// bounds. Throws std::system_error as find_label does.
std::vector<std::string> complete_label(const LabelIndex* index, int fd, std::string_view prefix, std::size_t limit);

}  // namespace pk::gobat
