#include "scanners/open_directories.h"

#include <dirent.h>
#include <sched.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace pk::scan {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// More descriptors than this make no walk faster.
constexpr std::size_t kMostKept = 8192;
// A thread reads the directories that come next in the walk and needs few
// of those it read before; more kept than this only cost the search.
constexpr std::size_t kMostKeptByThread = 64;
// Left to the rest of the process (and to a library that opens a file).
constexpr std::size_t kSpare = 8;
// A walk on one thread needs two: a directory and the one opened in it.
constexpr std::size_t kLeast = 2;
// How often an open that found no descriptor free, though the budget had
// room (a library's, or another thread's in a shared table, are open),
// closes a kept directory and tries again.
constexpr int kRetriesForWantOfDescriptors = 16;

// The descriptors open below limit, counted in /proc; nothing when it
// cannot be read.
std::optional<std::size_t> open_below(rlim_t limit) {
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return std::nullopt;
  std::size_t count = 0;
  const int own = ::dirfd(fds);
  while (const dirent* entry = ::readdir(fds)) {
    const std::string_view name(entry->d_name);
    int fd = -1;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc() || fd == own)
      continue;
    if (static_cast<rlim_t>(fd) < limit) ++count;
  }
  ::closedir(fds);
  return count;
}

// Where /proc is missing: as many copies of any_fd as can be made (up to
// most), made and closed again.
std::size_t free_by_trying(int any_fd, std::size_t most) {
  std::vector<int> copies;
  while (copies.size() < most) {
    const int copy = ::fcntl(any_fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) break;
    copies.push_back(copy);
  }
  for (const int copy : copies) ::close(copy);
  return copies.size();
}

int open_within_mount(int at_fd, const char* name) {
  open_how how{};
  how.flags = kDirectoryFlags;
  how.resolve = RESOLVE_NO_XDEV;
  return static_cast<int>(::syscall(SYS_openat2, at_fd, name, &how, sizeof how));
}

// Whether this system has openat2 (a kernel from 5.6 on, and no filter
// that refuses it), tried on the walk's root.
bool can_open_within_mount(int root_fd) {
  const int fd = open_within_mount(root_fd, ".");
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool same_directory(int fd, const DirectoryHandle& dir) {
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO, &st) != 0) return false;
  return makedev(st.stx_dev_major, st.stx_dev_minor) == dir.device && st.stx_ino == dir.inode;
}

}  // namespace

bool use_own_descriptor_table(int keep_fd) {
  if (::unshare(CLONE_FILES) != 0) return false;
  // The copies of the others' descriptors would hold their files open (a
  // pipe would not see its reader go) and take room in this table.
  if (keep_fd > 0) ::syscall(SYS_close_range, 0u, static_cast<unsigned>(keep_fd - 1), 0u);
  ::syscall(SYS_close_range, static_cast<unsigned>(keep_fd + 1), ~0u, 0u);
  return true;
}

OpenDirectories::OpenDirectories(int root_fd, std::size_t budget, bool within_mount)
    : root_fd_(root_fd),
      capacity_(std::min(std::max(budget, kLeast) - 1, kMostKeptByThread)),
      within_mount_(within_mount) {
  kept_.reserve(capacity_);
}

OpenDirectories::~OpenDirectories() {
  for (const Kept& kept : kept_) ::close(kept.fd);
}

std::size_t OpenDirectories::budget_left(int any_fd) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return kLeast;
  const rlim_t most = limit.rlim_cur == RLIM_INFINITY ? rlim_t{1} << 30 : limit.rlim_cur;
  std::size_t left = 0;
  if (const auto used = open_below(most))
    left = most > *used ? static_cast<std::size_t>(std::min<rlim_t>(most - *used, kMostKept + kSpare)) : 0;
  else
    left = free_by_trying(any_fd, kMostKept + kSpare);
  return std::clamp(left > kSpare ? left - kSpare : 0, kLeast, kMostKept);
}

bool OpenDirectories::opens_within_mount(int root_fd) { return can_open_within_mount(root_fd); }

int OpenDirectories::descriptor_of(const DirectoryHandle& dir) {
  const int fd = kept_fd(dir);
  return fd >= 0 ? fd : reach_again(dir);
}

int OpenDirectories::open(int at_fd, const char* name) {
  for (int tries = 0;; ++tries) {
    const int fd = within_mount_ ? open_within_mount(at_fd, name) : ::openat(at_fd, name, kDirectoryFlags);
    if (fd >= 0) return fd;
    const int error = errno;
    if ((error != EMFILE && error != ENFILE) || tries >= kRetriesForWantOfDescriptors ||
        close_oldest(at_fd) < 0) {
      errno = error;
      return -1;
    }
  }
}

int OpenDirectories::open_root() { return ::fcntl(root_fd_, F_DUPFD_CLOEXEC, 0); }

void OpenDirectories::keep(const DirectoryHandle& dir, int fd) {
  if (kept_.size() >= capacity_) close_oldest(fd);
  kept_.push_back(Kept{&dir, dir.device, dir.inode, fd, ++uses_});
}

void OpenDirectories::close(int fd) { ::close(fd); }

// The descriptor kept for dir (the root's own for the root), marked as
// just used; -1 when none is.
int OpenDirectories::kept_fd(const DirectoryHandle& dir) {
  if (!dir.parent) return root_fd_;
  for (Kept& kept : kept_)
    if (kept.dir == &dir && kept.inode == dir.inode && kept.device == dir.device) {
      kept.used = ++uses_;
      return kept.fd;
    }
  return -1;
}

// Opens the way down from the nearest directory kept here, one level at a
// time, keeping each directory on the way.
int OpenDirectories::reach_again(const DirectoryHandle& dir) {
  way_.assign(1, &dir);
  int at = -1;
  for (const DirectoryHandle* from = dir.parent; (at = kept_fd(*from)) < 0; from = from->parent)
    way_.push_back(from);
  while (!way_.empty()) {
    const DirectoryHandle& next = *way_.back();
    way_.pop_back();
    const int fd = open(at, next.name);
    if (fd < 0) return -1;
    if (!same_directory(fd, next)) {
      close(fd);
      return -1;
    }
    keep(next, fd);
    at = fd;
  }
  return at;
}

// Closes the directory kept here that was used longest ago, other than
// spare_fd; its descriptor, or -1 when there is none to close.
int OpenDirectories::close_oldest(int spare_fd) {
  auto oldest = kept_.end();
  for (auto it = kept_.begin(); it != kept_.end(); ++it)
    if (it->fd != spare_fd && (oldest == kept_.end() || it->used < oldest->used)) oldest = it;
  if (oldest == kept_.end()) return -1;
  const int fd = oldest->fd;
  ::close(fd);
  *oldest = kept_.back();
  kept_.pop_back();
  return fd;
}

}  // namespace pk::scan
