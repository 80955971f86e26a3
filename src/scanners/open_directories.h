#pragma once
// The directories that a walk keeps open, within a budget of descriptors
// that the limit of open files sets. A directory whose subdirectories are
// still to be opened keeps its descriptor while the budget allows; when it
// is spent, the directory kept longest, unless in use, is closed. One
// closed so is reached again from its nearest open ancestor (the walk's
// root at the top), one name at a time with openat, and checked to be the
// very directory it was. So a walk needs no descriptor per level, however
// deep the tree, and never opens a whole path, however long.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace pk::scan {

class OpenDirectories;

// A directory as the walk found it: where it lies and which it is. Its
// owner sets the public fields before the handle is first kept.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  ~DirectoryHandle();
  DirectoryHandle(DirectoryHandle&) = delete;
  DirectoryHandle& operator=(DirectoryHandle&) = delete;

  DirectoryHandle* parent = nullptr;  // none for the walk's root
  const char* name = nullptr;               // the host name in the parent, NUL-ended
  dev_t device = 0;
  ino_t inode = 0;

  static constexpr std::uint32_t kClosed = 1u << 31;   // it has no descriptor
  static constexpr std::uint32_t kRetired = 1u << 30;  // it needs none any more

 private:
  friend class OpenDirectories;

  int fd_ = -1;
  // kClosed and kRetired, and the number of threads using the descriptor.
  std::atomic<std::uint32_t> lease_{kClosed};
  // Who keeps its descriptor, while one does (set and cleared under the
  // keeper's mutex), and its place in the keeper's list, from the one kept
  // longest.
  std::atomic<OpenDirectories*> keeper_{nullptr};
  DirectoryHandle* older_ = nullptr;
  DirectoryHandle* newer_ = nullptr;
};

// A descriptor lent out: of a kept directory (which stays open until it
// is given back) or one opened for this use alone.
struct Lent {
  int fd = -1;
  DirectoryHandle* kept = nullptr;
};

class OpenDirectories {
 public:
  // root_fd, the walk's root, stays open all along and is not closed here.
  OpenDirectories(int root_fd, std::size_t budget);
  ~OpenDirectories();
  OpenDirectories(const OpenDirectories&) = delete;
  OpenDirectories& operator=(const OpenDirectories&) = delete;

  // The descriptors that this process can still open, less a few for
  // others, and at most a number that no walk needs more of.
  static std::size_t budget_left(int any_fd);

  std::size_t budget() const { return budget_; }

  // True when open refuses by itself to cross into another mount (openat2
  // with RESOLVE_NO_XDEV, failing with EXDEV at a mount point); false on a
  // system without it, where open crosses mounts and the caller checks.
  bool opens_within_mount() const { return within_mount_; }

  // A descriptor of the directory, to look up and open names in; fd is -1
  // when it cannot be reached again (gone, or another in its place).
  Lent borrow(DirectoryHandle& dir);
  void give_back(Lent& lent);

  // The subdirectory name of the directory at_fd, opened within the budget
  // (no symbolic link followed, nor another mount entered where
  // opens_within_mount); -1 with errno when it cannot be opened.
  // Then kept for a handle, or closed.
  int open(int at_fd, const char* name);
  // Another descriptor of the walk's root, within the budget.
  int open_root();
  void keep(DirectoryHandle& dir, int fd);
  void close(int fd);

  // Every subdirectory of dir has been opened: its descriptor is closed as
  // soon as nobody uses it, and it is not kept again.
  void retire(DirectoryHandle& dir);

 private:
  friend class DirectoryHandle;

  bool try_pin(DirectoryHandle& dir);
  void unpin(DirectoryHandle& dir);
  void close_when(DirectoryHandle& dir, std::uint32_t state);
  bool install(DirectoryHandle& dir, int fd, std::uint32_t pins);
  Lent settle(DirectoryHandle& dir, int fd);
  Lent reach_again(DirectoryHandle& dir);
  void reserve();
  int evict_oldest();
  void link_newest(DirectoryHandle& dir);
  void unlink(DirectoryHandle& dir);
  void drop(DirectoryHandle& dir);

  const int root_fd_;
  const std::size_t budget_;
  const bool within_mount_;
  std::atomic<std::size_t> open_{0};  // descriptors opened here and not yet closed
  std::mutex mutex_;
  DirectoryHandle* oldest_ = nullptr;
  DirectoryHandle* newest_ = nullptr;
};

}  // namespace pk::scan
