/*
 * Writes bytes through partial and interrupted writes, and turns a failed answer on standard
 * output into an exit status.
 */
#include "process/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pk::process {

namespace {

constexpr int kBlockedWaitMs = 100;  // how long a full non-blocking terminal may take

bool becomes_writable(int fd) {
  pollfd writable{fd, POLLOUT, 0};
  return ::poll(&writable, 1, kBlockedWaitMs) > 0;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      // With 10 bytes to write and n = 4, the next turn writes the last 6.
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && becomes_writable(fd)) continue;
    return false;
  }
  return true;
}

int answer_on_standard_output(const char* program, std::string_view text) noexcept {
  if (write_all(STDOUT_FILENO, text)) return 0;
  // The reason is taken from errno before the writes to standard error, which may change it.
  const char* why = std::strerror(errno);
  for (const char* part : {program, ": standard output could not be written: ", why, "\n"}) {
    write_all(STDERR_FILENO, part);
  }
  return 1;
}

}  // namespace pk::process
