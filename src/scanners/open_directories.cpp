#include "scanners/open_directories.h"

#include <dirent.h>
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
#include <thread>
#include <utility>
#include <vector>

namespace pk::scan {

namespace {

constexpr std::uint32_t kClosed = DirectoryHandle::kClosed;
constexpr std::uint32_t kRetired = DirectoryHandle::kRetired;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// More kept directories than this make no walk faster.
constexpr std::size_t kMostKept = 8192;
// Left to the rest of the process (and to a library that opens a file).
constexpr std::size_t kSpare = 8;
// A walk on one thread needs two: a directory and the one opened in it.
constexpr std::size_t kLeast = 2;
// How often an open that found no descriptor free, though the budget had
// room, closes a kept directory and tries again.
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

DirectoryHandle::~DirectoryHandle() {
  if (OpenDirectories* keeper = keeper_.load(std::memory_order_acquire)) keeper->drop(*this);
}

OpenDirectories::OpenDirectories(int root_fd, std::size_t budget)
    : root_fd_(root_fd), budget_(std::max(budget, kLeast)), within_mount_(can_open_within_mount(root_fd)) {}

OpenDirectories::~OpenDirectories() {
  std::lock_guard lock(mutex_);
  while (oldest_) {
    DirectoryHandle& dir = *oldest_;
    unlink(dir);
    ::close(dir.fd_);
    dir.fd_ = -1;
    dir.lease_.store(kClosed | kRetired, std::memory_order_relaxed);
  }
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

Lent OpenDirectories::borrow(DirectoryHandle& dir) {
  if (try_pin(dir)) return Lent{dir.fd_, &dir};
  return reach_again(dir);
}

void OpenDirectories::give_back(Lent& lent) {
  if (lent.kept)
    unpin(*lent.kept);
  else if (lent.fd >= 0 && lent.fd != root_fd_)
    close(lent.fd);
  lent = Lent{};
}

int OpenDirectories::open(int at_fd, const char* name) {
  reserve();
  for (int tries = 0;; ++tries) {
    const int fd = within_mount_ ? open_within_mount(at_fd, name) : ::openat(at_fd, name, kDirectoryFlags);
    if (fd >= 0) return fd;
    const int error = errno;
    // Descriptors that the budget does not count are open (a library's,
    // another thread's): a kept directory makes room.
    const int room = (error == EMFILE || error == ENFILE) && tries < kRetriesForWantOfDescriptors
                         ? evict_oldest()
                         : -1;
    if (room < 0) {
      open_.fetch_sub(1, std::memory_order_relaxed);
      errno = error;
      return -1;
    }
    close(room);
  }
}

int OpenDirectories::open_root() {
  reserve();
  const int fd = ::fcntl(root_fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) open_.fetch_sub(1, std::memory_order_relaxed);
  return fd;
}

void OpenDirectories::keep(DirectoryHandle& dir, int fd) {
  if (!install(dir, fd, 0)) close(fd);
}

void OpenDirectories::close(int fd) {
  ::close(fd);
  open_.fetch_sub(1, std::memory_order_relaxed);
}

void OpenDirectories::retire(DirectoryHandle& dir) {
  if ((dir.lease_.fetch_or(kRetired, std::memory_order_acq_rel) | kRetired) == kRetired)
    close_when(dir, kRetired);
}

bool OpenDirectories::try_pin(DirectoryHandle& dir) {
  std::uint32_t state = dir.lease_.load(std::memory_order_acquire);
  while (!(state & kClosed))
    if (dir.lease_.compare_exchange_weak(state, state + 1, std::memory_order_acquire)) return true;
  return false;
}

void OpenDirectories::unpin(DirectoryHandle& dir) {
  if (dir.lease_.fetch_sub(1, std::memory_order_acq_rel) - 1 == kRetired) close_when(dir, kRetired);
}

// Closes the descriptor of dir if its state is still the one given (a
// retired directory nobody uses); whoever changes the state closes it.
void OpenDirectories::close_when(DirectoryHandle& dir, std::uint32_t state) {
  if (!dir.lease_.compare_exchange_strong(state, state | kClosed, std::memory_order_acq_rel)) return;
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    unlink(dir);
    fd = std::exchange(dir.fd_, -1);
  }
  close(fd);
}

// Makes fd the descriptor of dir, used by pins threads, unless dir has one
// already or needs none.
bool OpenDirectories::install(DirectoryHandle& dir, int fd, std::uint32_t pins) {
  std::lock_guard lock(mutex_);
  if (dir.keeper_.load(std::memory_order_relaxed)) return false;
  dir.fd_ = fd;
  std::uint32_t closed = kClosed;
  if (!dir.lease_.compare_exchange_strong(closed, pins, std::memory_order_release)) {
    dir.fd_ = -1;
    return false;
  }
  link_newest(dir);
  return true;
}

// The descriptor fd just opened for dir, kept as dir's when dir may keep
// one, or else lent for this use alone.
Lent OpenDirectories::settle(DirectoryHandle& dir, int fd) {
  if (install(dir, fd, 1)) return Lent{fd, &dir};
  if (try_pin(dir)) {
    close(fd);
    return Lent{dir.fd_, &dir};
  }
  return Lent{fd, nullptr};
}

// Opens the way down from the nearest ancestor that has a descriptor, one
// level at a time, keeping each directory on the way that still needs one.
Lent OpenDirectories::reach_again(DirectoryHandle& dir) {
  std::vector<DirectoryHandle*> way{&dir};
  DirectoryHandle* from = dir.parent;
  while (from && !try_pin(*from)) {
    way.push_back(from);
    from = from->parent;
  }
  Lent at = from ? Lent{from->fd_, from} : Lent{root_fd_, nullptr};
  while (!way.empty()) {
    DirectoryHandle& next = *way.back();
    way.pop_back();
    int fd = next.parent ? open(at.fd, next.name) : open_root();
    give_back(at);
    if (fd >= 0 && !same_directory(fd, next)) {
      close(fd);
      fd = -1;
    }
    if (fd < 0) return Lent{};
    at = settle(next, fd);
  }
  return at;
}

// Takes a descriptor from the budget, closing the directory kept longest
// when it is spent. Each thread holds at most two descriptors that cannot
// be closed, and the budget holds at least two for each, so one can.
void OpenDirectories::reserve() {
  for (;;) {
    std::size_t open = open_.load(std::memory_order_relaxed);
    while (open < budget_)
      if (open_.compare_exchange_weak(open, open + 1, std::memory_order_relaxed)) return;
    const int room = evict_oldest();
    if (room >= 0) {
      ::close(room);  // its place in the budget is the caller's now
      return;
    }
    std::this_thread::yield();  // the ones kept are in use this moment
  }
}

// The descriptor of the directory kept longest that nobody uses, taken
// from it; -1 when every kept one is in use.
int OpenDirectories::evict_oldest() {
  std::lock_guard lock(mutex_);
  for (DirectoryHandle* dir = oldest_; dir; dir = dir->newer_) {
    std::uint32_t unused = 0;
    if (!dir->lease_.compare_exchange_strong(unused, kClosed, std::memory_order_acq_rel)) continue;
    unlink(*dir);
    return std::exchange(dir->fd_, -1);
  }
  return -1;
}

void OpenDirectories::link_newest(DirectoryHandle& dir) {
  dir.keeper_.store(this, std::memory_order_release);
  dir.older_ = newest_;
  dir.newer_ = nullptr;
  (newest_ ? newest_->newer_ : oldest_) = &dir;
  newest_ = &dir;
}

void OpenDirectories::unlink(DirectoryHandle& dir) {
  if (!dir.keeper_.load(std::memory_order_relaxed)) return;
  (dir.older_ ? dir.older_->newer_ : oldest_) = dir.newer_;
  (dir.newer_ ? dir.newer_->older_ : newest_) = dir.older_;
  dir.older_ = dir.newer_ = nullptr;
  dir.keeper_.store(nullptr, std::memory_order_release);
}

// A handle that goes away while kept (a walk that stopped early).
void OpenDirectories::drop(DirectoryHandle& dir) {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    if (!dir.keeper_.load(std::memory_order_relaxed)) return;
    unlink(dir);
    fd = std::exchange(dir.fd_, -1);
    dir.lease_.store(kClosed | kRetired, std::memory_order_relaxed);
  }
  close(fd);
}

}  // namespace pk::scan
