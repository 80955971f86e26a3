#include "dos/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/error.h"

namespace pk::dos {

std::unique_ptr<FileLock> FileLock::try_take(const Dos& dos, std::string_view dos_path) {
  const std::string path = dos.full_path(dos_path);
  const std::string host = dos.host_path(path);
  // No link is followed and no open waits (a FIFO put in its place).
  int fd = -1;
  do {
    fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw_errno(Access::Write, "locking", path);
  auto lock = std::make_unique<FileLock>(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    throw DosError(err::kPathFileAccessError, "locking", path);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EWOULDBLOCK) return nullptr;
    if (errno != EINTR) throw_errno(Access::Other, "locking", path);
  }
}

FileLock::~FileLock() { ::close(fd_); }

}  // namespace pk::dos
