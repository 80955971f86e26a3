#include "scanners/tree_walk.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "scanners/directory_reader.h"
#include "scanners/open_directories.h"

namespace pk::scan {

namespace {

// What bounds memory. The writer holds, as a walk on one thread would, the
// directories from the root down to the one it writes, each with its sorted
// subdirectory names. Beyond those, the reading threads run ahead of the
// writer by at most kAheadBytes of directories read and not yet written
// (their texts, paths and name lists) or kAheadDirs of them (fewer where
// the limit of open files is low and the threads share one table of
// descriptors, as each may keep its directory open until its
// subdirectories are opened), and then wait for the writer. They
// always read the directory that comes first in the walk's order among
// those waiting to be read, so what they read ahead is what the writer
// needs next, and the writer, reaching a directory nobody has taken yet,
// reads it itself: it never waits for a thread held back.
constexpr std::size_t kAheadBytes = 8u << 20;
constexpr std::size_t kAheadDirs = 4096;

// A wait for work wakes this often to look at the budget again, so that a
// wake-up missed in a race costs a little time, never the walk.
constexpr auto kRecheck = std::chrono::milliseconds(10);

// How long the writer looks again at a directory being read before it
// writes out what it has and sleeps until the directory is done.
constexpr auto kWriterPatience = std::chrono::microseconds(200);

// How many subdirectories of one directory a reading thread takes at once:
// a share of them that about this many threads divide (fewer when there
// are fewer), and at most kMostRun. Each thread that takes from a
// directory another thread read opens it again in its own table; few
// threads a directory, and each thread's neighbouring subdirectories,
// whose slots lie together, cost less than all threads crowding each
// directory, and still leave every thread a share of a wide one. The
// subdirectories of a directory the writer is in are taken one at a time:
// it needs them next, and would catch up with a run, read by one thread
// one after another, and read the rest itself (on wide directories, most
// of the tree).
constexpr std::uint32_t kThreadsADirectory = 4;
constexpr std::uint32_t kMostRun = 64;

enum SlotState : std::uint32_t { kWaiting, kTaken, kWatched, kDone };

struct Dir;

// A subdirectory's place in its parent: whether it is taken, by the writer
// or a reading thread, and what was read of it.
struct Slot {
  std::atomic<std::uint32_t> state{kWaiting};
  Dir* dir = nullptr;  // set before state becomes kDone
};

bool claim(Slot& slot) {
  std::uint32_t expected = kWaiting;
  return slot.state.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel);
}

// One directory from the time it is read until the writer is done with its
// subtree. It is held by the writer, by the work queue while the queue
// lists it, and by each of its subdirectories that exists, so a directory
// outlives everything below it.
struct Dir {
  Dir* parent = nullptr;
  std::uint32_t index = 0;  // among the parent's subdirectories
  std::uint32_t depth = 0;
  std::string path;  // the full DOS path
  std::string text;  // what the writer writes for it
  NameList subdirs;  // empty when not entered
  std::unique_ptr<Slot[]> slots;
  DirectoryHandle handle;  // to open its subdirectories in, by any thread
  std::atomic<std::uint32_t> holders{1};
  std::size_t charge = 0;  // bytes, when read ahead of the writer
  // True while the writer writes the subtrees of its subdirectories: those
  // are needed next, and are taken one at a time.
  std::atomic<bool> writing{false};

  std::uint32_t subdir_count() const { return static_cast<std::uint32_t>(subdirs.entries.size()); }
  std::size_t bytes() const {
    return sizeof(Dir) + path.capacity() + text.capacity() + subdirs.bytes() +
           subdir_count() * sizeof(Slot);
  }
};

void release(Dir* dir) {
  while (dir && dir->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Dir* parent = dir->parent;
    delete dir;
    dir = parent;
  }
}

// True when the subdirectories of a still waiting to be read come before
// those of b in the walk's order: a lies below b (b's own waiting ones all
// come after the one that holds a, which has been read), or a comes before
// b in pre-order.
bool waits_before(const Dir* a, const Dir* b) {
  bool a_lifted = false;
  while (a->depth > b->depth) {
    a = a->parent;
    a_lifted = true;
  }
  while (b->depth > a->depth) b = b->parent;
  if (a == b) return a_lifted;
  while (a->parent != b->parent) {
    a = a->parent;
    b = b->parent;
  }
  return a->index < b->index;
}

// How far the reading threads are ahead of the writer.
struct Lead {
  std::size_t most_dirs = kAheadDirs;
  std::atomic<std::size_t> bytes{0};
  std::atomic<std::size_t> dirs{0};
  bool within_budget() const {
    return bytes.load(std::memory_order_relaxed) < kAheadBytes &&
           dirs.load(std::memory_order_relaxed) < most_dirs;
  }
};

// How the threads share the descriptors that the limit of open files
// leaves: each reading thread in a table of its own where the system
// allows it (each then has the whole budget), or else all in one table.
struct Descriptors {
  std::size_t budget = 0;  // of the process, or of each table
  bool own_tables = false;
  bool within_mount = false;

  // Each thread that reads holds at least two descriptors (a directory and
  // the one it opens there): in one table, the budget allows at most half
  // as many threads, the writer among them.
  unsigned reading_helpers(unsigned threads) const {
    if (threads <= 1) return 0;
    if (own_tables) return threads;
    const std::size_t most = budget / 2 > 1 ? budget / 2 - 1 : 0;
    return static_cast<unsigned>(std::min<std::size_t>(threads, most));
  }

  // What each thread, the writer among them, may keep open.
  std::size_t of_each(unsigned helpers) const {
    return own_tables ? budget : std::max<std::size_t>(budget / (std::size_t{helpers} + 1), 2);
  }

  // In one table, the directories read ahead may keep at most half of the
  // descriptors that the threads leave, so that those the writer keeps open
  // on its way down are rarely closed to make room for them.
  std::size_t most_dirs_ahead(unsigned helpers) const {
    if (own_tables) return kAheadDirs;
    const std::size_t held = 2 * (std::size_t{helpers} + 1);
    return std::clamp<std::size_t>(budget > held ? (budget - held) / 2 : 0, 1, kAheadDirs);
  }
};

// Whether a thread may have a table of descriptors of its own here, tried
// on a thread started for it, so that the caller's table stays as it is.
bool threads_may_own_tables(int root_fd) {
  bool own = false;
  std::thread([&own, root_fd] { own = use_own_descriptor_table(root_fd); }).join();
  return own;
}

// A directory whose subdirectories wait to be read. The next one to hand
// out and how many there are share one word, so that a thread takes one
// with a compare-and-swap and no lock. Batches live as long as the queue
// and are used again, so a thread that looks at one that has just gone
// finds its word changed, or takes a subdirectory of the directory that
// has it now, which is as good.
struct Batch {
  static constexpr std::uint64_t kNext = std::uint64_t{1} << 32;
  // The next index to hand out (high half) and the count (low half).
  std::atomic<std::uint64_t> ticket{0};
  // Indices handed out and done with, and one more once out of the heap:
  // at count + 1 the batch is used up.
  std::atomic<std::uint32_t> settled{0};
  Dir* dir = nullptr;  // set before ticket, read after taking from it

  static std::uint32_t next(std::uint64_t t) { return static_cast<std::uint32_t>(t >> 32); }
  static std::uint32_t count(std::uint64_t t) { return static_cast<std::uint32_t>(t); }
};

// Subdirectories first to end - 1 of the batch's directory, handed to one
// thread; the batch keeps the directory until they are given back.
struct Run {
  Batch* batch;
  Dir* dir;
  std::uint32_t first;
  std::uint32_t end;
  std::uint32_t count;  // of the batch
};

// The directories whose subdirectories wait to be read, the first in the
// walk's order at the front. Threads take from the front batch without a
// lock; the lock is held only to list a directory that has subdirectories,
// to take a batch used up off the front, and to wait.
class WorkQueue {
 public:
  WorkQueue(Lead& lead, unsigned takers) : lead_(lead), takers_(takers) {}

  // Lists the subdirectories of dir for the reading threads.
  void offer(Dir* dir) {
    dir->holders.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    Batch* batch = spare_batch();
    batch->dir = dir;
    batch->settled.store(0, std::memory_order_relaxed);
    batch->ticket.store(dir->subdir_count(), std::memory_order_release);
    heap_.push_back(batch);
    std::push_heap(heap_.begin(), heap_.end(), later);
    front_.store(heap_.front(), std::memory_order_release);
    if (idle_ > 0) ready_.notify_one();
  }

  // Takes the first subdirectories waiting to be read, waiting for them
  // and for room in the budget; false once the walk stops. The taker
  // claims each that the writer has not, and then gives the run back.
  bool take(Run& taken) {
    while (!stopping_.load(std::memory_order_acquire)) {
      Batch* front = lead_.within_budget() ? front_.load(std::memory_order_acquire) : nullptr;
      if (!front) {
        wait_for_work();
      } else if (take_from(*front, taken)) {
        return true;
      } else {
        drop_used_fronts();
      }
    }
    return false;
  }

  // The writer has caught up some way: threads held back may go on.
  void caught_up() {
    if (!held_back_.load(std::memory_order_relaxed) || !lead_.within_budget()) return;
    std::lock_guard lock(mutex_);
    held_back_.store(false, std::memory_order_relaxed);
    ready_.notify_all();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopping_.store(true, std::memory_order_release);
    ready_.notify_all();
  }

  // After the threads have ended: lets go of what is still listed.
  void clear() {
    for (Batch* batch : heap_) release(batch->dir);
    heap_.clear();
    front_.store(nullptr, std::memory_order_relaxed);
  }

  // The taker is done with the run: the batch may let go of its directory.
  void give_back(const Run& run) { settle(*run.batch, run.count, run.end - run.first); }

 private:
  static bool later(const Batch* a, const Batch* b) { return waits_before(b->dir, a->dir); }

  // Takes the next run of subdirectories of batch; false when it has none
  // left.
  bool take_from(Batch& batch, Run& taken) {
    std::uint64_t ticket = batch.ticket.load(std::memory_order_acquire);
    while (Batch::next(ticket) < Batch::count(ticket)) {
      // One first: once taken from, the batch's directory is held.
      if (!batch.ticket.compare_exchange_weak(ticket, ticket + Batch::kNext, std::memory_order_acq_rel)) continue;
      const std::uint32_t count = Batch::count(ticket);
      const std::uint32_t first = Batch::next(ticket);
      Dir* dir = batch.dir;
      std::uint32_t end = first + 1;
      // The writer is not yet at its subdirectories: more of them, if no
      // other thread took any meanwhile.
      if (!dir->writing.load(std::memory_order_relaxed)) {
        const auto run = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(std::uint64_t{count} * kThreadsADirectory / takers_, 1, kMostRun));
        const std::uint32_t more = std::min(count, first + run);
        std::uint64_t left = ticket + Batch::kNext;
        if (more > end && batch.ticket.compare_exchange_strong(left, left + (more - end) * Batch::kNext,
                                                               std::memory_order_acq_rel))
          end = more;
      }
      taken = {&batch, dir, first, end, count};
      return true;
    }
    return false;
  }

  // So many uses of batch are over; the last lets go of its directory.
  void settle(Batch& batch, std::uint32_t count, std::uint32_t uses) {
    if (batch.settled.fetch_add(uses, std::memory_order_acq_rel) + uses != count + 1) return;
    Dir* dir = batch.dir;
    {
      std::lock_guard lock(mutex_);
      batch.dir = nullptr;
      batch.ticket.store(0, std::memory_order_relaxed);
      spare_.push_back(&batch);
    }
    release(dir);
  }

  // Takes the batches with nothing left to hand out off the front.
  void drop_used_fronts() {
    std::vector<std::pair<Batch*, std::uint32_t>> used;
    {
      std::lock_guard lock(mutex_);
      while (!heap_.empty()) {
        const std::uint64_t ticket = heap_.front()->ticket.load(std::memory_order_acquire);
        if (Batch::next(ticket) < Batch::count(ticket)) break;
        used.emplace_back(heap_.front(), Batch::count(ticket));
        std::pop_heap(heap_.begin(), heap_.end(), later);
        heap_.pop_back();
      }
      front_.store(heap_.empty() ? nullptr : heap_.front(), std::memory_order_release);
    }
    for (const auto& [batch, count] : used) settle(*batch, count, 1);
  }

  void wait_for_work() {
    std::unique_lock lock(mutex_);
    if (stopping_.load(std::memory_order_relaxed)) return;
    const bool listed = !heap_.empty();
    if (listed && lead_.within_budget()) return;
    if (listed) held_back_.store(true, std::memory_order_relaxed);
    ++idle_;
    ready_.wait_for(lock, kRecheck);
    --idle_;
  }

  Batch* spare_batch() {
    if (spare_.empty()) return &pool_.emplace_back();
    Batch* batch = spare_.back();
    spare_.pop_back();
    return batch;
  }

  Lead& lead_;
  const unsigned takers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Batch*> heap_;
  std::atomic<Batch*> front_{nullptr};
  std::deque<Batch> pool_;
  std::vector<Batch*> spare_;
  std::size_t idle_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> held_back_{false};
};

// What every thread of one walk shares.
struct WalkSetting {
  const WalkOptions& options;
  const TreeFormatter& formatter;
  dev_t device;  // of the root: the walk stays on it
  int root_fd;
  bool within_mount;       // opens refuse by themselves to enter another mount
  std::size_t descriptors;  // that each thread may keep open
};

// Reads directories into Dirs: one reader a thread, with its own buffers,
// totals and open directories (in the thread's own table of descriptors
// where it has one: an Expander is used on one thread only).
class Expander {
 public:
  explicit Expander(const WalkSetting& setting)
      : setting_(setting),
        open_dirs_(setting.root_fd, setting.descriptors, setting.within_mount),
        reader_(setting.options.files) {}

  Dir* read_root(const Inode& root, char drive) {
    auto* dir = new Dir;
    dir->path = {drive, ':', '\\'};
    dir->handle.device = root.device;
    dir->handle.inode = root.inode;
    report_directory(*dir, root.allocated);
    const int fd = open_dirs_.open_root();
    if (fd >= 0) enter(*dir, fd);
    return dir;
  }

  // Reads a subdirectory from its parent's descriptor, which this thread
  // keeps open or reaches again by the way down to it; a subdirectory that
  // cannot be opened or read is reported and not entered.
  Dir* read_child(Dir* parent, std::uint32_t index) {
    const NameEntry& entry = parent->subdirs.entries[index];
    auto* dir = new Dir;
    parent->holders.fetch_add(1, std::memory_order_relaxed);
    dir->parent = parent;
    dir->index = index;
    dir->depth = parent->depth + 1;
    join_path(dir->path, parent->path, parent->subdirs.dos(entry));
    const char* host = parent->subdirs.host(entry);
    dir->handle.parent = &parent->handle;
    dir->handle.name = host;
    const int fd = open_child(open_dirs_.descriptor_of(parent->handle), *dir, host);
    if (fd >= 0) enter(*dir, fd);
    return dir;
  }

  const WalkTotals& totals() const { return totals_; }

 private:
  // Reports dir, the subdirectory host of the open directory at_fd, and
  // opens it when it lies on the walk's own mount; -1 when it does not or
  // cannot be opened. The open itself refuses to cross into another mount,
  // and where sizes are asked for, a statx of the open directory finds its
  // size (of one that cannot be opened, a statx by name). Where the system
  // cannot open within a mount, a statx by name tells first.
  int open_child(int at_fd, Dir& dir, const char* host) {
    if (at_fd < 0) {
      report_directory(dir, 0);
      return -1;
    }
    if (!setting_.within_mount) return inspected_open(at_fd, dir, host);
    const int fd = open_dirs_.open(at_fd, host);
    if (!setting_.options.sizes) {
      report_directory(dir, 0);
      return fd;
    }
    if (fd < 0) {
      report_directory(dir, inspect(at_fd, host, 0).allocated);
      return -1;
    }
    if (on_own_device(dir, inspect(fd, "", AT_EMPTY_PATH))) return fd;
    open_dirs_.close(fd);
    return -1;
  }

  int inspected_open(int at_fd, Dir& dir, const char* host) {
    const Inode inode = inspect(at_fd, host, 0);
    if (!on_own_device(dir, inode) || inode.mount_root) return -1;
    return open_dirs_.open(at_fd, host);
  }

  // Reports dir with what a statx found of it; true when it lies on the
  // walk's own device.
  bool on_own_device(Dir& dir, const Inode& inode) {
    dir.handle.device = inode.device;
    dir.handle.inode = inode.inode;
    report_directory(dir, inode.allocated);
    return inode.found && inode.device == setting_.device;
  }

  static void join_path(std::string& path, std::string_view dir, std::string_view name) {
    path.reserve(dir.size() + 1 + name.size());
    path.assign(dir);
    if (path.back() != '\\') path.push_back('\\');
    path.append(name);
  }

  void report_directory(Dir& dir, std::uint64_t allocated) {
    setting_.formatter.directory(dir.text, dir.path);
    ++totals_.directories;
    if (setting_.options.sizes) totals_.directory_bytes += allocated;
  }

  // Reads the open directory fd of dir and reports its files; the
  // descriptor is kept when dir has subdirectories to open (the root's own
  // serves for the root). An unreadable directory is not entered.
  void enter(Dir& dir, int fd) {
    if (!reader_.read(fd, dir.subdirs, files_, totals_.passed_over)) {
      open_dirs_.close(fd);
      dir.subdirs.clear();
      return;
    }
    if (setting_.options.files) report_files(dir, fd);
    const std::uint32_t count = dir.subdir_count();
    if (count == 0 || !dir.parent) {
      open_dirs_.close(fd);
      if (count == 0) return;
    } else {
      if (dir.handle.inode == 0) identify(dir.handle, fd);
      open_dirs_.keep(dir.handle, fd);
    }
    dir.slots = std::make_unique<Slot[]>(count);
  }

  // Which directory it is, should it have to be reached again by name:
  // found only for a directory kept open, from its descriptor.
  static void identify(DirectoryHandle& handle, int fd) {
    const Inode self = inspect(fd, "", AT_EMPTY_PATH);
    handle.device = self.device;
    handle.inode = self.inode;
  }

  void report_files(Dir& dir, int fd) {
    for (const NameEntry& file : files_.entries) {
      join_path(file_path_, dir.path, files_.dos(file));
      ++totals_.files;
      if (setting_.options.sizes) totals_.file_bytes += inspect(fd, files_.host(file), 0).allocated;
      setting_.formatter.file(dir.text, file_path_);
    }
  }

  const WalkSetting& setting_;
  OpenDirectories open_dirs_;
  DirectoryReader reader_;
  NameList files_;
  std::string file_path_;
  WalkTotals totals_;
};

void add(WalkTotals& sum, const WalkTotals& part) {
  sum.directories += part.directories;
  sum.directory_bytes += part.directory_bytes;
  sum.files += part.files;
  sum.file_bytes += part.file_bytes;
  sum.passed_over += part.passed_over;
}

// One reading thread: takes a run of the first waiting subdirectories,
// reads each that the writer has not taken, and hands it to the writer,
// until the walk stops; then adds what it found to totals. In a table of
// descriptors of its own when the walk has them (if it cannot have one
// after all, it leaves the reading to the others).
void read_ahead(WorkQueue& queue, Lead& lead, const WalkSetting& setting, bool own_table, WalkTotals& totals) {
  if (own_table && !use_own_descriptor_table(setting.root_fd)) return;
  Expander expander(setting);
  Run taken{};
  while (queue.take(taken)) {
    for (std::uint32_t index = taken.first; index < taken.end; ++index) {
      Slot& slot = taken.dir->slots[index];
      if (!claim(slot)) continue;  // the writer has it
      Dir* dir = expander.read_child(taken.dir, index);
      dir->charge = dir->bytes();
      lead.dirs.fetch_add(1, std::memory_order_relaxed);
      lead.bytes.fetch_add(dir->charge, std::memory_order_relaxed);
      if (dir->subdir_count() > 0) queue.offer(dir);
      slot.dir = dir;
      if (slot.state.exchange(kDone, std::memory_order_acq_rel) == kWatched) slot.state.notify_one();
    }
    queue.give_back(taken);
  }
  totals = expander.totals();
}

// The writer: goes through the tree in pre-order, writing each directory's
// text as soon as it is read (reading it itself when no thread has taken
// it), and lets go of each subtree once written.
class Writer {
 public:
  Writer(Expander& expander, WorkQueue* queue, Lead& lead, Output& out)
      : expander_(expander), queue_(queue), lead_(lead), out_(out) {}

  // False when the output failed; the writer then still holds stack_.
  bool write(Dir* root) {
    if (!emit(root)) return false;
    keep_or_release(root);
    while (!stack_.empty()) {
      Open& top = stack_.back();
      if (top.next == top.dir->subdir_count()) {
        Dir* done = top.dir;
        done->writing.store(false, std::memory_order_relaxed);
        stack_.pop_back();
        forget(done);
        continue;
      }
      Dir* const parent = top.dir;
      Dir* child = obtain(parent, top.next++);
      if (!emit(child)) return false;
      keep_or_release(child);
    }
    return true;
  }

  // After a failed write and the end of the reading threads: lets go of
  // everything still held, which is all below the root.
  void abandon(Dir* root) {
    std::vector<Dir*> pending{root};
    stack_.clear();
    while (!pending.empty()) {
      Dir* dir = pending.back();
      pending.pop_back();
      for (std::uint32_t i = 0; i < dir->subdir_count(); ++i) {
        Slot& slot = dir->slots[i];
        if (slot.state.load(std::memory_order_acquire) == kDone && slot.dir) pending.push_back(slot.dir);
      }
      release(dir);  // its subdirectories still hold it until they go
    }
  }

 private:
  struct Open {
    Dir* dir;
    std::uint32_t next;  // the next subdirectory to write
  };

  Dir* obtain(Dir* parent, std::uint32_t index) {
    Slot& slot = parent->slots[index];
    if (claim(slot)) {
      Dir* dir = expander_.read_child(parent, index);
      if (queue_ && dir->subdir_count() > 0) queue_->offer(dir);
      slot.dir = dir;
      slot.state.store(kDone, std::memory_order_release);
      return dir;
    }
    wait_for(slot);
    return slot.dir;
  }

  // A directory being read is most often done within microseconds: the
  // writer looks again for a while before it sleeps. Only a longer wait
  // writes out what the writer holds, so that the output grows while a
  // slow drive is read, in buffers that stay large while a fast one is.
  void wait_for(Slot& slot) {
    std::uint32_t state = slot.state.load(std::memory_order_acquire);
    if (state == kDone) return;
    const auto give_up = std::chrono::steady_clock::now() + kWriterPatience;
    while ((state = slot.state.load(std::memory_order_acquire)) != kDone) {
      if (std::chrono::steady_clock::now() > give_up) break;
      std::this_thread::yield();
    }
    if (state == kDone) return;
    out_.flush();
    if (state == kTaken) slot.state.compare_exchange_strong(state, kWatched, std::memory_order_acq_rel);
    while ((state = slot.state.load(std::memory_order_acquire)) != kDone) slot.state.wait(state);
  }

  bool emit(Dir* dir) {
    out_.text(dir->text);
    std::string().swap(dir->text);
    if (dir->charge > 0) {
      lead_.bytes.fetch_sub(dir->charge, std::memory_order_relaxed);
      lead_.dirs.fetch_sub(1, std::memory_order_relaxed);
      dir->charge = 0;
      if (queue_) queue_->caught_up();
    }
    return out_.error() == 0;
  }

  void keep_or_release(Dir* dir) {
    if (dir->subdir_count() > 0) {
      if (!dir->parent && queue_) queue_->offer(dir);  // the root, read before the threads
      dir->writing.store(true, std::memory_order_relaxed);
      stack_.push_back({dir, 0});
    } else {
      forget(dir);
    }
  }

  void forget(Dir* dir) {
    if (dir->parent) dir->parent->slots[dir->index].dir = nullptr;
    release(dir);
  }

  Expander& expander_;
  WorkQueue* queue_;
  Lead& lead_;
  Output& out_;
  std::vector<Open> stack_;
};

}  // namespace

WalkTotals walk_drive(int root_fd, char drive, const WalkOptions& options,
                      const TreeFormatter& formatter, Output& out) {
  const Inode root = inspect(root_fd, "", AT_EMPTY_PATH);
  Descriptors descriptors{OpenDirectories::budget_left(root_fd), false,
                          OpenDirectories::opens_within_mount(root_fd)};
  descriptors.own_tables = options.threads > 1 && threads_may_own_tables(root_fd);
  const unsigned helpers = descriptors.reading_helpers(options.threads);
  const WalkSetting setting{options,      formatter, root.device, root_fd, descriptors.within_mount,
                            descriptors.of_each(helpers)};
  Lead lead;
  lead.most_dirs = descriptors.most_dirs_ahead(helpers);
  Expander own(setting);
  Dir* root_dir = own.read_root(root, drive);

  std::unique_ptr<WorkQueue> queue;
  if (helpers > 0 && root_dir->subdir_count() > 0) queue = std::make_unique<WorkQueue>(lead, helpers);
  std::vector<WalkTotals> found(queue ? helpers : 0);
  std::vector<std::thread> threads;
  Writer writer(own, queue.get(), lead, out);
  for (WalkTotals& totals : found)
    threads.emplace_back(read_ahead, std::ref(*queue), std::ref(lead), std::cref(setting),
                         descriptors.own_tables, std::ref(totals));

  const bool written = writer.write(root_dir);
  if (queue) queue->stop();
  for (std::thread& thread : threads) thread.join();
  if (queue) queue->clear();
  if (!written) writer.abandon(root_dir);

  WalkTotals totals = own.totals();
  for (const WalkTotals& part : found) add(totals, part);
  return totals;
}

}  // namespace pk::scan
