/*
 * Gathers report bytes in one buffer and writes them in large pieces; every append ends in a check
 * of size and age, and the first write error stops later writes.
 */
#include "scanners/output.h"

#include <unistd.h>

#include <cerrno>

namespace pk::scan {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
constexpr auto kLongestWait = std::chrono::seconds(1);
}

Output::Output(int fd) : fd_(fd) { buffer_.reserve(kChunk + 4096); }

Output::~Output() { flush(); }

void Output::text(std::string_view bytes) {
  const bool was_empty = buffer_.empty();
  buffer_.append(bytes);
  flush_when_due(was_empty);
}

void Output::line(std::string_view bytes) {
  const bool was_empty = buffer_.empty();
  buffer_.append(bytes);
  buffer_.append("\r\n");
  flush_when_due(was_empty);
}

// No timer runs: age is tested only after an append, so bytes wait longer when none follows.
void Output::flush_when_due(bool first_bytes) {
  const auto now = std::chrono::steady_clock::now();
  if (first_bytes) first_waiting_ = now;
  if (buffer_.size() >= kChunk || now - first_waiting_ >= kLongestWait) flush();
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
      // EINTR leaves error_ at 0, so the loop tries the same bytes again; another error ends it.
      if (errno != EINTR) error_ = errno;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace pk::scan
