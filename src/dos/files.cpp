#include "dos/files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "dos/error.h"
#include "process/signals.h"

namespace pk::dos {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

InputFile::InputFile(int fd, std::string dos_path) : fd_(fd), dos_path_(std::move(dos_path)) {}

InputFile::~InputFile() { ::close(fd_); }

std::size_t InputFile::read(char* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw_errno(Access::Read, "reading", dos_path_);
  }
}

OutputFile::OutputFile(int fd, std::string dos_path, std::string host_path, std::string replace_target)
    : fd_(fd),
      dos_path_(std::move(dos_path)),
      host_path_(std::move(host_path)),
      replace_target_(std::move(replace_target)) {
  buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  if (replace_target_.empty()) {
    // Unwinding past an open file: keep what was written, as far as it goes.
    try {
      flush();
    } catch (const DosError&) {
    }
    ::close(fd_);
  } else {
    // Never completed: the target keeps its old contents.
    ::close(fd_);
    ::unlink(host_path_.c_str());
  }
}

void OutputFile::write(std::string_view bytes) {
  while (buffer_.size() + bytes.size() >= kBufferSize) {
    const std::size_t room = kBufferSize - buffer_.size();
    buffer_.append(bytes.substr(0, room));
    bytes.remove_prefix(room);
    flush();
  }
  buffer_.append(bytes);
}

void OutputFile::write_line(std::string_view text) {
  write(text);
  write("\r\n");
}

void OutputFile::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    const ssize_t put = ::write(fd_, rest.data(), rest.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      buffer_.erase(0, buffer_.size() - rest.size());
      errno = saved;
      throw_errno(Access::Write, "writing", dos_path_);
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  buffer_.clear();
}

void OutputFile::close() {
  if (fd_ < 0) return;
  // Once the program has been asked to end, a replacing file is not put in
  // place: its target stays as it was.
  if (!replace_target_.empty()) process::throw_if_terminated();
  flush();
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) {
    const int saved = errno;
    if (!replace_target_.empty()) ::unlink(host_path_.c_str());
    errno = saved;
    throw_errno(Access::Write, "closing", dos_path_);
  }
  if (!replace_target_.empty() && std::rename(host_path_.c_str(), replace_target_.c_str()) != 0) {
    const int saved = errno;
    ::unlink(host_path_.c_str());
    errno = saved;
    throw_errno(Access::Write, "replacing", dos_path_);
  }
}

}  // namespace pk::dos
