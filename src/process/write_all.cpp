#include "process/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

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
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && becomes_writable(fd)) continue;
    return false;
  }
  return true;
}

}  // namespace pk::process
