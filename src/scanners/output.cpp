#include "scanners/output.h"

#include <unistd.h>

#include <cerrno>

namespace pk::scan {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

Output::Output(int fd) : fd_(fd) { buffer_.reserve(kChunk + 4096); }

Output::~Output() { flush(); }

void Output::text(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kChunk) flush();
}

void Output::line(std::string_view bytes) {
  buffer_.append(bytes);
  text("\r\n");
}

bool Output::flush() {
  if (!buffer_.empty()) write_all(buffer_);
  buffer_.clear();
  return error_ == 0;
}

void Output::write_all(std::string_view bytes) {
  while (!bytes.empty() && error_ == 0) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace pk::scan
