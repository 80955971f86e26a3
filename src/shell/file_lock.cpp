#include "shell/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dos/error.h"
#include "process/signals.h"

namespace pk::dos {

namespace {

// How long a waiting take sleeps between its tries, unless a signal comes.
constexpr int kRetryMilliseconds = 1;

// The lock file, open for the locks (made when missing), and its full DOS path.
struct LockFile {
  std::unique_ptr<FileLock> lock;
  int fd = -1;
  std::string path;
};

LockFile open_lock_file(const Dos& dos, std::string_view dos_path) {
  LockFile file{nullptr, -1, dos.full_path(dos_path)};
  const std::string host = dos.host_path(file.path);
  // No link is followed and no open waits (a FIFO put in its place).
  do {
    file.fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  } while (file.fd < 0 && errno == EINTR);
  if (file.fd < 0) throw_errno(Access::Write, "locking", file.path);
  file.lock = std::make_unique<FileLock>(file.fd);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
    throw DosError(err::kPathFileAccessError, "locking", file.path);
  return file;
}

// The byte locked for the open file (not for the process: another open of
// the file in this process is another holder), or false while another
// holder has it.
bool lock_byte(int fd, off_t byte, const std::string& dos_path) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
    if (errno == EAGAIN || errno == EACCES) return false;
    if (errno != EINTR) throw_errno(Access::Other, "locking", dos_path);
  }
}

// A short sleep that an ending signal cuts short.
void pause_unless_signalled() {
  struct pollfd signal_pipe {process::termination_fd(), POLLIN, 0};
  ::poll(&signal_pipe, signal_pipe.fd >= 0 ? 1 : 0, kRetryMilliseconds);
}

}  // namespace

std::unique_ptr<FileLock> FileLock::try_take(const Dos& dos, std::string_view dos_path, off_t byte) {
  LockFile file = open_lock_file(dos, dos_path);
  return lock_byte(file.fd, byte, file.path) ? std::move(file.lock) : nullptr;
}

std::unique_ptr<FileLock> FileLock::take(const Dos& dos, std::string_view dos_path, off_t byte) {
  LockFile file = open_lock_file(dos, dos_path);
  for (;;) {
    process::throw_if_terminated();
    if (lock_byte(file.fd, byte, file.path)) return std::move(file.lock);
    pause_unless_signalled();
  }
}

FileLock::~FileLock() { ::close(fd_); }

}  // namespace pk::dos
