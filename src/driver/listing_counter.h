#pragma once
// Counts the directory items of the listing as the scanners append to it,
// line by line by the listing rules, reading only what was added since the
// last look: the count that --update's progress line shows.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/command_lines.h"

namespace pk::driver {

class ListingCounter {
 public:
  // Its buffers are made here, once: the thread that follows the listing
  // allocates nothing while the main thread writes.
  explicit ListingCounter(shell::Scanner variant);
  ~ListingCounter();
  ListingCounter(const ListingCounter&) = delete;
  ListingCounter& operator=(const ListingCounter&) = delete;

  // Reads what the listing at the host path holds since the last look; a
  // listing that was replaced is counted from its start.
  void follow(const std::string& host);
  long count() const { return count_; }

 private:
  // The longest line looked at; the rest of a longer one is passed over.
  static constexpr std::size_t kLongestLine = 8192;

  void take(std::string_view bytes);
  void take_line(std::string_view line);
  void close_file();

  shell::Scanner variant_;
  int fd_ = -1;
  std::string host_;
  ino_t inode_ = 0;
  dev_t device_ = 0;
  std::string partial_;
  std::vector<char> chunk_ = std::vector<char>(16 * 1024);
  long count_ = 0;
};

}  // namespace pk::driver
