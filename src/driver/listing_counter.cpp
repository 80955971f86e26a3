/*
 * Counts the directory lines of a listing file while it is still growing. Each call to follow()
 * reads what was added since the last one, and take() joins lines split between reads before
 * take_line() judges them.
 */
#include "driver/listing_counter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "generate/listing_rules.h"

namespace pk::driver {

ListingCounter::ListingCounter(shell::Scanner variant) : variant_(variant) { partial_.reserve(kLongestLine); }

ListingCounter::~ListingCounter() { close_file(); }

void ListingCounter::follow(const std::string& host) {
  struct stat info {};
  if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  // Another path, inode or device means a different file, so the count and the partial line start
  // again from zero.
  if (fd_ < 0 || host != host_ || info.st_ino != inode_ || info.st_dev != device_) {
    close_file();
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
    // waiting should the name have become a pipe since stat.
    fd_ = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) return;
    host_ = host;
    inode_ = info.st_ino;
    device_ = info.st_dev;
    partial_.clear();
    count_ = 0;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, chunk_.data(), chunk_.size());
    if (got < 0 && errno == EINTR) continue;
    // At the end of the data the descriptor stays open, and its offset is where the next call
    // resumes.
    if (got <= 0) return;
    take(std::string_view(chunk_.data(), static_cast<std::size_t>(got)));
  }
}

void ListingCounter::take(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // An overlong line is cut at kLongestLine, which bounds the memory; the rest is skipped up to
    // its line feed.
    if (partial_.size() < kLongestLine) partial_.append(piece.substr(0, kLongestLine - partial_.size()));
    if (end == std::string_view::npos) return;
    take_line(partial_);
    partial_.clear();
    bytes.remove_prefix(end + 1);
  }
}

void ListingCounter::take_line(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return;
  line.remove_prefix(first);
  // For a line holding only a carriage return nothing is found, and npos + 1 wraps to 0, giving an
  // empty line.
  line = line.substr(0, line.find_last_not_of(" \r") + 1);
  if (generate::directory_path(variant_, line)) ++count_;
}

void ListingCounter::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace pk::driver
