#pragma once
// The directories that one thread of a walk keeps open, within a budget of
// descriptors that the limit of open files sets. Each reading thread has a
// table of descriptors of its own where the system allows it (so that its
// opens and closes contend with no other thread's), and then keeps its own
// directories open in it; a directory that another thread read, or one
// closed for want of room, is reached again from the nearest directory this
// thread keeps open (the walk's root at the top), one name at a time with
// openat, and checked to be the very directory it was. So a walk needs no
// descriptor per level, however deep the tree, and never opens a whole
// path, however long.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pk::scan {

// A directory as the walk found it: where it lies and which it is. Its
// owner sets the fields before the handle is first kept or reached again,
// and keeps it, and its parent's, while the walk may still ask for it.
struct DirectoryHandle {
  const DirectoryHandle* parent = nullptr;  // none for the walk's root
  const char* name = nullptr;               // the host name in the parent, NUL-ended
  dev_t device = 0;
  ino_t inode = 0;
};

// Gives the calling thread a table of descriptors of its own, in which of
// those it shared only keep_fd stays open; false when the system refuses
// (the thread then still shares the table it had).
bool use_own_descriptor_table(int keep_fd);

class OpenDirectories {
 public:
  // root_fd, the walk's root, stays open all along and is not closed here;
  // budget: the descriptors this keeper may hold at once (at least 2);
  // within_mount: as opens_within_mount tells of the root.
  OpenDirectories(int root_fd, std::size_t budget, bool within_mount);
  ~OpenDirectories();
  OpenDirectories(const OpenDirectories&) = delete;
  OpenDirectories& operator=(const OpenDirectories&) = delete;

  // The descriptors that this process can still open, less a few for
  // others, and at most a number that no walk needs more of.
  static std::size_t budget_left(int any_fd);

  // True when open refuses by itself to cross into another mount (openat2
  // with RESOLVE_NO_XDEV, failing with EXDEV at a mount point); false on a
  // system without it, where open crosses mounts and the caller checks.
  static bool opens_within_mount(int root_fd);

  // A descriptor of the directory in this thread's table, kept here or
  // reached again; -1 when it cannot be reached again (gone, or another in
  // its place). It stays open until the next keep.
  int descriptor_of(const DirectoryHandle& dir);

  // The subdirectory name of the directory at_fd, opened (no symbolic link
  // followed, nor another mount entered where within_mount); -1 with errno
  // when it cannot be opened. Then kept for a handle, or closed.
  int open(int at_fd, const char* name);
  // Another descriptor of the walk's root.
  int open_root();
  // Keeps fd as the handle's, closing the directory used longest ago when
  // the budget is spent.
  void keep(const DirectoryHandle& dir, int fd);
  void close(int fd);

 private:
  struct Kept {
    const DirectoryHandle* dir;  // compared, never followed: it may be gone
    dev_t device;
    ino_t inode;
    int fd;
    std::uint64_t used;
  };

  int kept_fd(const DirectoryHandle& dir);
  int reach_again(const DirectoryHandle& dir);
  int close_oldest(int spare_fd);

  const int root_fd_;
  const std::size_t capacity_;  // kept at once: the budget less one to open with
  const bool within_mount_;
  std::vector<Kept> kept_;
  std::vector<const DirectoryHandle*> way_;
  std::uint64_t uses_ = 0;
};

}  // namespace pk::scan
