#pragma once
// An exclusive lock on one byte of a file of our own, held for as long as
// the object lives, and released by the system however the process ends.
// Locks on different bytes of one file do not stand in each other's way,
// so one lock file can hold several locks.

#include <sys/types.h>

#include <memory>
#include <string_view>

#include "dos/dos.h"

namespace pk::dos {

class FileLock {
 public:
  // Takes the lock on the byte of the file (made when missing) without
  // waiting: nothing when another holder has it, in this process or in
  // another. A file that cannot be made or opened, or that is not a plain
  // file (a FIFO, a device, a link), throws DosError.
  static std::unique_ptr<FileLock> try_take(const Dos& dos, std::string_view dos_path, off_t byte = 0);
  // The same, waiting for as long as another holder has the byte; an ending
  // signal ends the wait with process::Interrupted, one that came before it
  // as well.
  static std::unique_ptr<FileLock> take(const Dos& dos, std::string_view dos_path, off_t byte);

  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

}  // namespace pk::dos
