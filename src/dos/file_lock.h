#pragma once
// An exclusive lock on a file of our own, held for as long as the object
// lives, and released by the system however the process ends.

#include <memory>
#include <string_view>

#include "dos/dos.h"

namespace pk::dos {

class FileLock {
 public:
  // Takes the lock on the file (made when missing) without waiting: nothing
  // when another process holds it. A file that cannot be made or opened, or
  // that is not a plain file (a FIFO, a device, a link), throws DosError.
  static std::unique_ptr<FileLock> try_take(const Dos& dos, std::string_view dos_path);

  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};


}  // namespace pk::dos
