// The floor of a directory walk on this machine: for every directory only
// what the kernel must do (openat from its parent's descriptor, getdents64
// until the end, close), on as many threads as asked, and nothing else: no
// sorting, no names kept beyond the moment, no output but the count. The
// walk stays on the root's mount (openat2 with RESOLVE_NO_XDEV), like the
// scanners.
//
//   floor_walker ROOT [THREADS [files] [dirs] [own-tables]]
//                                         (THREADS: default SCANNER_THREADS, else 1)
//
// With "files", each regular file is looked at with a statx too (its size),
// the floor of a listing of directories and files with their sizes. With
// "dirs", each directory is looked at with a statx of its open descriptor
// too (its own size, which a listing with sizes and totals needs as well).
// Each thread works depth first from a deque of its own and, when that is
// empty, steals the oldest entry of another's; an entry is a subdirectory's
// name and its parent's descriptor, shared by all the parent's entries and
// closed when the last of them has been opened.
//
// With "own-tables", each thread gives itself a table of descriptors of its
// own (unshare(CLONE_FILES)), so that its opens and closes contend with no
// other thread's. A parent's descriptor is then valid only in the table of
// the thread that opened it: a thief opens a stolen subdirectory by its
// path from the root instead, and a parent whose last entry another thread
// took is closed by its owner. Prints the count of steals too.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Parent {
  int fd;
  std::atomic<std::uint32_t> left;
  unsigned owner;    // the thread in whose table fd is open
  std::string path;  // from the root, for a thief (own tables only)
};

struct Entry {
  Parent* parent;
  std::string name;
};

struct Worker {
  std::mutex mutex;
  std::deque<Entry> entries;
  std::vector<Parent*> to_close;  // parents used up by other threads
};

class Walk {
 public:
  Walk(unsigned threads, bool files, bool dirs, bool own_tables)
      : workers_(threads), files_(files), dirs_(dirs), own_tables_(own_tables) {}

  void run(int root_fd) {
    root_fd_ = root_fd;
    pending_.store(1);
    read(root_fd, 0, "");
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers_.size(); ++i) threads.emplace_back([this, i] { work(i); });
    for (auto& t : threads) t.join();
  }

  std::uint64_t directories() const { return directories_.load(); }
  std::uint64_t steals() const { return steals_.load(); }

 private:
  static int open_below(int at, const char* name) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_XDEV;
    return static_cast<int>(syscall(SYS_openat2, at, name, &how, sizeof how));
  }

  // Reads the open directory fd and lists its subdirectories on worker w.
  void read(int fd, unsigned w, std::string path) {
    directories_.fetch_add(1, std::memory_order_relaxed);
    auto* parent = new Parent{fd, {0}, w, {}};
    if (dirs_) {
      struct statx st {};
      statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BLOCKS, &st);
    }
    std::vector<Entry> found;
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = getdents64(fd, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
        at += d->d_reclen;
        const char* n = d->d_name;
        if (files_ && d->d_type == DT_REG) {
          struct statx st {};
          statx(fd, n, AT_SYMLINK_NOFOLLOW, STATX_BLOCKS, &st);
        }
        if (d->d_type != DT_DIR || (n[0] == '.' && (!n[1] || (n[1] == '.' && !n[2])))) continue;
        found.push_back({parent, n});
      }
    }
    if (found.empty()) {
      close(fd);
      delete parent;
    } else {
      if (own_tables_) parent->path = std::move(path);
      parent->left.store(static_cast<std::uint32_t>(found.size()));
      pending_.fetch_add(found.size());
      std::lock_guard lock(workers_[w].mutex);
      for (auto& e : found) workers_[w].entries.push_back(std::move(e));
    }
    pending_.fetch_sub(1);
  }

  bool next(unsigned w, Entry& out) {
    {
      std::lock_guard lock(workers_[w].mutex);
      for (Parent* p : workers_[w].to_close) close_parent(p);
      workers_[w].to_close.clear();
      if (!workers_[w].entries.empty()) {
        out = std::move(workers_[w].entries.back());
        workers_[w].entries.pop_back();
        return true;
      }
    }
    for (unsigned k = 1; k < workers_.size(); ++k) {
      Worker& other = workers_[(w + k) % workers_.size()];
      std::lock_guard lock(other.mutex);
      if (!other.entries.empty()) {
        out = std::move(other.entries.front());
        other.entries.pop_front();
        steals_.fetch_add(1, std::memory_order_relaxed);
        return true;
      }
    }
    return false;
  }

  void close_parent(Parent* p) {
    if (p->fd != root_fd_) close(p->fd);
    delete p;
  }

  // A parent whose entries have all been taken: closed in its owner's table
  // (the root stays open for thieves).
  void done_with(Parent* p, unsigned w) {
    if (p->owner == w || !own_tables_) return close_parent(p);
    std::lock_guard lock(workers_[p->owner].mutex);
    workers_[p->owner].to_close.push_back(p);
  }

  void work(unsigned w) {
    if (own_tables_ && unshare(CLONE_FILES) != 0) {
      std::perror("unshare");
      std::exit(1);
    }
    Entry e;
    while (pending_.load() > 0) {
      if (!next(w, e)) {
        std::this_thread::yield();
        continue;
      }
      const bool mine = !own_tables_ || e.parent->owner == w;
      std::string path;
      if (own_tables_) path = e.parent->path.empty() ? e.name : e.parent->path + "/" + e.name;
      const int fd = mine ? open_below(e.parent->fd, e.name.c_str()) : open_below(root_fd_, path.c_str());
      if (e.parent->left.fetch_sub(1) == 1) done_with(e.parent, w);
      if (fd >= 0)
        read(fd, w, std::move(path));
      else
        pending_.fetch_sub(1);
    }
  }

  std::vector<Worker> workers_;
  const bool files_;
  const bool dirs_;
  const bool own_tables_;
  int root_fd_ = -1;
  std::atomic<std::uint64_t> pending_{0};
  std::atomic<std::uint64_t> steals_{0};
  std::atomic<std::uint64_t> directories_{0};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: floor_walker ROOT [THREADS [files] [dirs] [own-tables]]\n");
    return 2;
  }
  const char* env = std::getenv("SCANNER_THREADS");
  const unsigned threads = argc > 2 ? std::atoi(argv[2]) : env ? std::atoi(env) : 1;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    std::perror(argv[1]);
    return 1;
  }
  bool files = false, dirs = false, own_tables = false;
  for (int i = 3; i < argc; ++i) {
    files = files || std::strcmp(argv[i], "files") == 0;
    dirs = dirs || std::strcmp(argv[i], "dirs") == 0;
    own_tables = own_tables || std::strcmp(argv[i], "own-tables") == 0;
  }
  Walk walk(threads < 1 ? 1 : threads, files, dirs, own_tables);
  walk.run(root);
  std::printf("%llu directories\n", static_cast<unsigned long long>(walk.directories()));
  if (own_tables) std::printf("%llu steals\n", static_cast<unsigned long long>(walk.steals()));
  return 0;
}
