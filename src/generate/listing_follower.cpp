#include "generate/listing_follower.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "dos/error.h"
#include "dos/field_reader.h"
#include "gobat/go_bat_format.h"
#include "gobat/label_search.h"
#include "process/signals.h"

namespace pk::generate {

namespace {

// How long the follower sleeps when it has read all that the listing holds.
constexpr auto kFollowTick = std::chrono::milliseconds(3);
// How often the thread of the scans, waiting for the follower, looks at the
// ending signals and shows the progress.
constexpr auto kWaitSlice = std::chrono::milliseconds(40);
// The progress is handed on every so many directories.
constexpr long kShownEvery = 64;
constexpr std::size_t kReadSize = 64 * 1024;

// Why the follower stops reading where it is: it was asked to end; a
// drive's part of the listing was taken back; the listing cannot be
// followed (the writing after the scans reads it then).
struct Stopped {};
struct TakeBack {};
struct ListingLost {};

// A hash of bytes that come in pieces of any size (XXH3, 64 bits): the same
// bytes give the same value however they are cut.
class ByteHash {
 public:
  ByteHash() { XXH3_64bits_reset(&state_); }
  void add(const char* data, std::size_t size) { XXH3_64bits_update(&state_, data, size); }
  std::uint64_t value() const { return XXH3_64bits_digest(&state_); }

 private:
  XXH3_state_t state_;
};

std::string lines_text(const auto& lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Exactly what pread gives, interrupted calls taken again; a failure is a
// listing that cannot be followed.
std::size_t read_at(int fd, char* into, std::size_t size, std::uint64_t at) {
  for (;;) {
    const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(at));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw ListingLost{};
  }
}

}  // namespace

// The listing as the follower reads it: from its host name, by offset, a
// hash kept of every byte read. A read waits while the scans may still add
// to it, and stops the reading (by throwing) when the follower is asked to
// end or to take a drive's part back.
class ListingFollower::Listing : public dos::TextSource {
 public:
  Listing(ListingFollower& follower, std::string host, std::string dos_path)
      : follower_(follower), host_(std::move(host)), dos_path_(std::move(dos_path)) {}
  ~Listing() override { close(); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  std::size_t read(char* buf, std::size_t n) override {
    for (;;) {
      const bool over = scans_over_or_throw();
      if (fd_ >= 0 || open_by_name()) {
        const std::size_t got = read_at(fd_, buf, n, offset_);
        if (got > 0) {
          hash_.add(buf, got);
          offset_ += got;
          return got;
        }
      }
      // Read after the scans were over: all that they wrote is in.
      if (over) return 0;
      // While it waits, what GO.BAT has so far goes out: little is left
      // for the end, and the new file shows how far the scans are.
      if (follower_.go_bat_) follower_.go_bat_->flush();
      std::unique_lock lock(follower_.mutex_);
      follower_.changed_.wait_for(lock, kFollowTick, [&] {
        return follower_.stop_ || follower_.take_back_to_ || follower_.scans_over_;
      });
    }
  }
  const std::string& dos_path() const override { return dos_path_; }

  std::uint64_t offset() const { return offset_; }
  bool opened() const { return fd_ >= 0; }

  // The listing that now has the name (a copy of its first bytes, after a
  // cut back), read again up to offset.
  void reopen_at(std::uint64_t offset) {
    close();
    hash_ = {};
    offset_ = 0;
    if (!open_by_name()) {
      if (offset == 0) return;
      throw ListingLost{};
    }
    std::vector<char> chunk(kReadSize);
    while (offset_ < offset) {
      const std::size_t wanted = std::min<std::uint64_t>(chunk.size(), offset - offset_);
      const std::size_t got = read_at(fd_, chunk.data(), wanted, offset_);
      if (got == 0) throw ListingLost{};
      hash_.add(chunk.data(), got);
      offset_ += got;
    }
  }

  // True when the file at the host name is the one read and holds just the
  // bytes that were read; with nothing read, when there is no file.
  bool is_what_was_read(const std::string& host) const {
    struct stat named {};
    if (fd_ < 0) return offset_ == 0 && ::lstat(host.c_str(), &named) != 0 && errno == ENOENT;
    struct stat held {};
    if (host.empty() || ::lstat(host.c_str(), &named) != 0 || ::fstat(fd_, &held) != 0) return false;
    if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return false;
    if (static_cast<std::uint64_t>(held.st_size) != offset_) return false;
    ByteHash again;
    std::vector<char> chunk(kReadSize);
    for (std::uint64_t at = 0; at < offset_;) {
      const std::size_t got = read_at(fd_, chunk.data(), std::min<std::uint64_t>(chunk.size(), offset_ - at), at);
      if (got == 0) return false;
      again.add(chunk.data(), got);
      at += got;
    }
    return again.value() == hash_.value();
  }

 private:
  // Whether the scans were over before this look.
  bool scans_over_or_throw() const {
    const std::lock_guard lock(follower_.mutex_);
    if (follower_.stop_) throw Stopped{};
    if (follower_.take_back_to_) throw TakeBack{};
    return follower_.scans_over_;
  }

  // False while there is no listing yet; anything but a plain file there
  // cannot be followed.
  bool open_by_name() {
    const int fd = ::open(host_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      if (errno == ENOENT) return false;
      throw ListingLost{};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      throw ListingLost{};
    }
    fd_ = fd;
    return true;
  }

  void close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

  ListingFollower& follower_;
  std::string host_;
  std::string dos_path_;
  int fd_ = -1;
  std::uint64_t offset_ = 0;
  ByteHash hash_;
};

ListingFollower::ListingFollower(const dos::Dos& dos, shell::Scanner variant, const gobat::StartDirectory& start_dir)
    : variant_(variant), go_bat_(dos.open_replace(start_dir.go_bat(), dos::Dos::Partial::Unnamed)) {
  try {
    // Without names while the scans run: a scanner that lists files (and
    // the start-up directory's drive) lists what it would have listed.
    index_ = std::make_unique<gobat::IndexWriter>(dos, start_dir.go_bat(), dos::Dos::Partial::Unnamed);
  } catch (const dos::DosError&) {
    // GO.BAT's index is then made from the file, as far as it can be.
  }
  listing_ = std::make_unique<Listing>(*this, dos.host_path(start_dir.listing_as_scanned()), start_dir.listing());
  add_label_ = [this](std::string_view label, const gobat::LabelLine& line, std::string_view text) {
    index_->add(label, line, text);
  };
  // The follower's few blocks need no heap of their own.
  ::mallopt(M_ARENA_MAX, 1);
  const process::TerminationSignalsBlocked blocked;
  thread_ = std::thread([this] { run(); });
}

ListingFollower::~ListingFollower() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ListingFollower::drive_begins(std::uint64_t listing_size) { boundary_.store(listing_size); }

void ListingFollower::take_back(std::uint64_t listing_size) {
  {
    const std::lock_guard lock(mutex_);
    take_back_to_ = listing_size;
  }
  changed_.notify_all();
  wait_until([&] { return !take_back_to_ || go_bat_stage_ == Stage::Failed; });
}

void ListingFollower::scans_over(std::string listing_host) {
  {
    const std::lock_guard lock(mutex_);
    scans_over_ = true;
    final_host_ = std::move(listing_host);
  }
  changed_.notify_all();
}

std::optional<FollowedGoBat> ListingFollower::put_go_bat_in_place(
    const std::function<void(long, std::string_view)>& progress) {
  std::string path;
  wait_until([&] { return go_bat_stage_ != Stage::Following; },
             [&] {
               long count = 0;
               {
                 const std::lock_guard lock(mutex_);
                 count = shown_count_;
                 path = shown_path_;
               }
               progress(count, path);
             });
  if (go_bat_stage_ == Stage::Failed) return std::nullopt;
  go_bat_->close();
  return FollowedGoBat{blocks_, listing_->opened()};
}

void ListingFollower::put_index_in_place(const dos::Dos& dos, std::string_view go_bat_dos_path) {
  wait_until([&] { return index_stage_ != Stage::Following; });
  bool made = false;
  if (index_stage_ == Stage::Written) {
    try {
      // The index is of the GO.BAT that was written, as long as the file of
      // that name is still that one.
      const auto go_bat = dos.open_read(go_bat_dos_path);
      if (written_ && identity_of(go_bat->descriptor()) == written_)
        made = index_->finish(gobat::index_stamp(go_bat->descriptor()));
    } catch (const dos::DosError&) {
    } catch (const std::system_error&) {
    }
  }
  index_.reset();
  if (!made) gobat::index_batch_file(dos, go_bat_dos_path);
}

std::optional<ListingFollower::FileIdentity> ListingFollower::identity_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                      static_cast<std::uint64_t>(info.st_size),
                      std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void ListingFollower::wait_until(const std::function<bool()>& done, const std::function<void()>& between) {
  std::unique_lock lock(mutex_);
  while (!done()) {
    changed_.wait_for(lock, kWaitSlice);
    if (done()) return;
    lock.unlock();
    process::throw_if_terminated();
    if (between) between();
    lock.lock();
  }
}

void ListingFollower::set_stage(Stage& stage, Stage to) {
  {
    const std::lock_guard lock(mutex_);
    stage = to;
  }
  changed_.notify_all();
}

void ListingFollower::show(long count, std::string_view path) {
  const std::lock_guard lock(mutex_);
  shown_count_ = count;
  shown_path_.assign(path);
}

// In the thread: GO.BAT's bytes, checked against the listing that the scans
// left, then the index's sorted lines while GO.BAT is put in place.
void ListingFollower::run() {
  std::size_t stamp_size = 0;
  try {
    write_text(lines_text(gobat::kHeadLines));
    previous_ = safe_ = Mark{0, go_bat_->size(), blocks_};
    follow_to_end();
    std::string host;
    {
      const std::lock_guard lock(mutex_);
      host = final_host_;
    }
    if (!listing_->is_what_was_read(host)) throw ListingLost{};
    write_text(lines_text(gobat::kTrailerLines));
    go_bat_->flush();
    stamp_size = gobat::index_stamp(go_bat_->descriptor()).size();
    written_ = identity_of(go_bat_->descriptor());
  } catch (const Stopped&) {
    return;
  } catch (...) {
    // Its space goes at once: the writing after the scans may need it.
    go_bat_.reset();
    index_.reset();
    set_stage(index_stage_, Stage::Failed);
    set_stage(go_bat_stage_, Stage::Failed);
    return;
  }
  show(blocks_.directories, blocks_.last_path);
  set_stage(go_bat_stage_, Stage::Written);
  write_index(stamp_size);
}

// The listing's items until the scans are over and all is read; a drive's
// part that is taken back is taken back here and read anew.
void ListingFollower::follow_to_end() {
  for (;;) {
    try {
      read_items();
      // After a Ctrl-Z no item is read: the rest is still read (and
      // hashed), up to the end.
      std::array<char, 16 * 1024> rest;
      while (listing_->read(rest.data(), rest.size()) > 0) {
      }
      return;
    } catch (const TakeBack&) {
      take_back_here();
    }
  }
}

void ListingFollower::read_items() {
  dos::FieldReader reader(*listing_, kLongestItem);
  const std::uint64_t base = listing_->offset();
  std::string item;
  bool cut = false;
  for (;;) {
    at_item(base + reader.offset());
    if (!next_item(reader, item, cut)) return;
    block_.clear();
    if (!blocks_.take(variant_, item, cut, block_)) continue;
    write_text(block_);
    if (blocks_.directories % kShownEvery == 1) show(blocks_.directories, blocks_.last_path);
  }
}

// At an item boundary. What was made up to it depends on the listing's
// bytes before it and on the one byte at it at most (a line end after a
// carriage return, a blank after a closing quote), so a mark is safe for a
// drive whose part may be taken back only when it lies before where that
// drive began.
void ListingFollower::at_item(std::uint64_t listing_offset) {
  note_boundary(boundary_.load());
  previous_.listing = listing_offset;
  previous_.go_bat = go_bat_->size();
  previous_.blocks = blocks_;
  if (listing_offset < seen_boundary_) safe_ = previous_;
}

// A drive that began since the last look: the boundary before, when it lies
// before where the drive began, is the safe one so far.
void ListingFollower::note_boundary(std::uint64_t boundary) {
  if (boundary == seen_boundary_) return;
  seen_boundary_ = boundary;
  if (previous_.listing < boundary) safe_ = previous_;
}

// Back to the safe mark: GO.BAT and the index cut back, the counts as they
// were, and the listing (a new file, of the kept bytes) read on from there.
void ListingFollower::take_back_here() {
  std::uint64_t to = 0;
  {
    const std::lock_guard lock(mutex_);
    to = *take_back_to_;
  }
  note_boundary(to);
  go_bat_->cut_back(safe_.go_bat);
  // The index cannot take lines back: it is made from GO.BAT at the end.
  index_.reset();
  blocks_ = safe_.blocks;
  previous_ = safe_;
  listing_->reopen_at(safe_.listing);
  {
    const std::lock_guard lock(mutex_);
    take_back_to_.reset();
  }
  changed_.notify_all();
}

void ListingFollower::write_text(std::string_view text) {
  const std::uint64_t at = go_bat_->size();
  go_bat_->write(text);
  if (index_) gobat::for_each_label_in(text, at, add_label_);
}

void ListingFollower::write_index(std::size_t stamp_size) {
  if (index_) {
    try {
      index_->write_lines(stamp_size);
      set_stage(index_stage_, Stage::Written);
      return;
    } catch (...) {
      index_.reset();
    }
  }
  set_stage(index_stage_, Stage::Failed);
}

}  // namespace pk::generate
