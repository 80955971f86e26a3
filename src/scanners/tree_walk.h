#pragma once
// The walk of one drive: every directory in pre-order, the children of each
// sorted by name, on the drive's own file system, following no symbolic
// link. Memory holds only the open directories from the root down and the
// sorted names of each of them, never the whole tree.

#include <cstdint>
#include <string_view>

namespace pk::scan {

class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  // A directory by its full DOS path ("C:\" for the root, "C:\WP51\MEMOS"),
  // with the bytes allocated to it (0 when not asked for).
  virtual void directory(std::string_view dos_path, std::uint64_t allocated) = 0;
  // A regular file of the directory reported last, by its full DOS path.
  virtual void file(std::string_view dos_path, std::uint64_t allocated) = 0;
};

struct WalkOptions {
  bool files = false;  // report the regular files of each directory too
  bool sizes = false;  // find the bytes allocated to what is reported
};

struct WalkResult {
  // Names that could not be carried intact (see listable_name); a directory
  // passed over is not entered either.
  std::uint64_t passed_over = 0;
};

// Walks the tree whose root is the open directory root_fd, as drive letter
// drive. A directory that cannot be opened or read, or that is another
// file system's mount point, is reported but not entered.
WalkResult walk_drive(int root_fd, char drive, const WalkOptions& options, TreeVisitor& visitor);

}  // namespace pk::scan
