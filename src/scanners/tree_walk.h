#pragma once
// The walk of one drive: every directory in pre-order, the children of each
// sorted by name, on the drive's own file system, following no symbolic
// link. Many threads read directories at once; one writes what they found,
// in the walk's order, while the walk goes on, so the output is the same
// bytes whatever the number of threads.

#include <cstdint>
#include <string>
#include <string_view>

#include "scanners/output.h"

namespace pk::scan {

// What a scanner prints for a directory and for each of its files: appended
// to the text of the directory they belong to. Called from many threads at
// once, so it keeps no state.
class TreeFormatter {
 public:
  virtual ~TreeFormatter() = default;
  // A directory by its full DOS path ("C:\" for the root, "C:\WP51\MEMOS").
  virtual void directory(std::string& text, std::string_view dos_path) const = 0;
  // A regular file of that directory, by its full DOS path.
  virtual void file(std::string& text, std::string_view dos_path) const = 0;
};

struct WalkOptions {
  bool files = false;    // report the regular files of each directory too
  bool sizes = false;    // find the bytes allocated to what is reported
  unsigned threads = 1;  // threads that read directories; 1 reads on the caller's
};

struct WalkTotals {
  std::uint64_t directories = 0;
  std::uint64_t directory_bytes = 0;
  std::uint64_t files = 0;
  std::uint64_t file_bytes = 0;
  // Names that could not be carried intact (see listable_name) and
  // directories that would take over a label of GO.BAT; a directory passed
  // over is not entered either.
  std::uint64_t passed_over = 0;
};

// Walks the tree whose root is the open directory root_fd, as drive letter
// drive, writing each directory's text to out in the walk's order. A
// directory that cannot be opened or read, or that is another file system's
// mount point, is reported but not entered. Once out has failed, the walk
// stops at once (the totals then count only what was walked).
WalkTotals walk_drive(int root_fd, char drive, const WalkOptions& options,
                      const TreeFormatter& formatter, Output& out);

}  // namespace pk::scan
