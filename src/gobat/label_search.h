#pragma once
// Label lines of batch files: what label a line carries, and finding the
// label line of a batch file fast: the file is read in large blocks, and
// only lines whose first byte other than a blank is ':' are looked at. The
// one place where the interpreter's GOTO and the go command find a label.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace pk::gobat {

// The label a line carries (":END" carries END), or nothing when it is no
// label line: the one reading of a label line, for the interpreter's batch
// files and for GO.BAT's search alike. The line comes without its line end.
std::optional<std::string_view> label_of(std::string_view line);

// The label of a line as the search reads it from the file: without its
// line feed, and with one carriage return at its end dropped first.
std::optional<std::string_view> label_of_line(std::string_view line);

// True when such a line carries the label, compared as DOS compares names.
bool carries_label(std::string_view line, std::string_view label);

// Where the first line that carries the label begins and where the line
// after it begins, as file offsets.
struct LabelLine {
  std::uint64_t start = 0;
  std::uint64_t next = 0;
};

// Looks through the file open on fd from the offset `from` (a line start)
// up to `until` (a line start too) for the first line that carries the
// label. The file ends at its first Ctrl-Z, as a batch file does. Reads with
// pread, so the descriptor's own offset stays where it was. Throws
// std::system_error when the descriptor cannot be read at an offset (a
// pipe, for one): the caller reads it line by line then.
std::optional<LabelLine> find_label(int fd, std::string_view label, std::uint64_t from = 0,
                                    std::uint64_t until = UINT64_MAX);

// Up to size bytes of the file open on fd from `at` into `into` (its room
// kept from one read to the next), cut at the first Ctrl-Z, read with pread.
// Throws std::system_error.
std::string_view read_batch_text(int fd, std::uint64_t at, std::size_t size, std::string& into);

// Every label line of the file open on fd, in order, up to its first
// Ctrl-Z: the label and where its line and the next begin. Throws as
// find_label does.
void for_each_label(int fd, const std::function<void(std::string_view label, const LabelLine& line)>& visit);

// The most of a label line and the lines after it that for_each_label_text
// hands on: a block's three lines fit many times over.
inline constexpr std::size_t kLabelTextBytes = 64 * 1024;

// As for_each_label, with the file's text from the label line's start on:
// at least its first three lines when the file has them within
// kLabelTextBytes, up to the first Ctrl-Z.
void for_each_label_text(
    int fd, const std::function<void(std::string_view label, const LabelLine& line, std::string_view text)>& visit);

// The same for whole lines of a file held in memory (no Ctrl-Z among them)
// that begin at the file offset `at`, each label line's text running to the
// end of those lines: what for_each_label finds there. GO.BAT's writer hands
// on a block at a time, whose label lines have their block's lines after
// them.
void for_each_label_in(
    std::string_view lines, std::uint64_t at,
    const std::function<void(std::string_view label, const LabelLine& line, std::string_view text)>& visit);

}  // namespace pk::gobat
