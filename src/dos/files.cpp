#include "dos/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "dos/error.h"
#include "process/signals.h"

namespace pk::dos {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// A replacing file's bytes are set on their way to the disk a few MiB at a
// time while it is written, so the wait for them before its rename finds
// little left to do.
constexpr off_t kWritebackStep = 8 * 1024 * 1024;

// The directory of a host path: "/srv/GO.BAT" is in "/srv", "/GO.BAT" in "/".
std::string directory_of(const std::string& host_path) {
  const auto slash = host_path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : host_path.substr(0, slash);
}

// Puts a directory's entries on the disk (after a rename in it). Only the
// disk's own failure could stop it, and the rename cannot be undone then:
// a failure is not reported.
void sync_directory(const std::string& host_dir) {
  const int fd = ::open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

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

OutputFile::OutputFile(int fd, std::string dos_path, std::string host_path, std::string replace_target,
                       bool unnamed)
    : fd_(fd),
      dos_path_(std::move(dos_path)),
      host_path_(std::move(host_path)),
      replace_target_(std::move(replace_target)),
      unnamed_(unnamed) {
  buffer_.reserve(kBufferSize);
  if (!replace_target_.empty() && !unnamed_) {
    const auto slash = host_path_.rfind('/');
    noted_ = std::make_unique<process::ScratchFileNoted>(directory_of(host_path_), host_path_.c_str() + slash + 1);
  }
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
    remove_temporary();
  }
}

void OutputFile::remove_temporary() {
  if (!unnamed_) ::unlink(host_path_.c_str());
}

void OutputFile::name_temporary() {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
                               static_cast<std::uint64_t>(std::time(nullptr));
  const std::string from = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = host_path_.size() - kPartialUnique; i < host_path_.size(); ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      host_path_[i] = kAlphabet[state % kAlphabet.size()];
    }
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, host_path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      unnamed_ = false;
      return;
    }
    if (errno != EEXIST) break;
  }
  const int saved = errno;
  ::close(std::exchange(fd_, -1));
  errno = saved;
  throw_errno(Access::Write, "replacing", dos_path_);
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
    written_ += put;
  }
  buffer_.clear();
  if (!replace_target_.empty()) start_writeback();
}

void OutputFile::cut_back(std::uint64_t size) {
  const auto end = static_cast<off_t>(size);
  if (end >= written_) {
    buffer_.resize(static_cast<std::size_t>(end - written_));
    return;
  }
  buffer_.clear();
  if (::ftruncate(fd_, end) != 0 || ::lseek(fd_, end, SEEK_SET) != end)
    throw_errno(Access::Write, "writing", dos_path_);
  written_ = end;
  on_its_way_ = std::min(on_its_way_, end);
}

void OutputFile::write_over(std::uint64_t at, std::string_view bytes) {
  const auto start = static_cast<off_t>(at);
  // The part that the file holds already, then the part still in the buffer.
  const std::size_t in_file =
      start >= written_ ? 0 : std::min(bytes.size(), static_cast<std::size_t>(written_ - start));
  put_at(at, bytes.substr(0, in_file));
  const std::string_view rest = bytes.substr(in_file);
  if (rest.empty()) return;
  buffer_.replace(static_cast<std::size_t>(start + static_cast<off_t>(in_file) - written_), rest.size(), rest);
}

void OutputFile::write_at(std::uint64_t at, std::string_view bytes) const {
  put_at(at, bytes);
  // A failure here is met again, and reported, by the sync before the rename.
  ::sync_file_range(fd_, static_cast<off_t>(at), static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
}

void OutputFile::written_up_to(std::uint64_t size) {
  flush();
  const off_t end = std::max(written_, static_cast<off_t>(size));
  if (::lseek(fd_, end, SEEK_SET) != end) throw_errno(Access::Write, "writing", dos_path_);
  written_ = end;
}

void OutputFile::put_at(std::uint64_t at, std::string_view bytes) const {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw_errno(Access::Write, "writing", dos_path_);
    done += static_cast<std::size_t>(put);
  }
}

void OutputFile::start_writeback() {
  if (written_ - on_its_way_ < kWritebackStep) return;
  // A failure here is met again, and reported, by the sync before the rename.
  ::sync_file_range(fd_, on_its_way_, written_ - on_its_way_, SYNC_FILE_RANGE_WRITE);
  on_its_way_ = written_;
}

void OutputFile::sync_replacement() {
  int result = 0;
  do {
    result = ::fsync(fd_);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return;
  const int saved = errno;
  ::close(std::exchange(fd_, -1));
  remove_temporary();
  errno = saved;
  throw_errno(Access::Write, "writing", dos_path_);
}

void OutputFile::close() {
  if (fd_ < 0) return;
  // Once the program has been asked to end, a replacing file is not put in
  // place: its target stays as it was.
  if (!replace_target_.empty()) process::throw_if_terminated();
  flush();
  if (!replace_target_.empty()) {
    sync_replacement();
    // The wait may have been long: a signal that came meanwhile still stops it.
    process::throw_if_terminated();
    if (unnamed_) name_temporary();
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) {
    const int saved = errno;
    if (!replace_target_.empty()) ::unlink(host_path_.c_str());
    errno = saved;
    throw_errno(Access::Write, "closing", dos_path_);
  }
  noted_.reset();
  if (!replace_target_.empty() && std::rename(host_path_.c_str(), replace_target_.c_str()) != 0) {
    const int saved = errno;
    ::unlink(host_path_.c_str());
    errno = saved;
    throw_errno(Access::Write, "replacing", dos_path_);
  }
  if (!replace_target_.empty()) sync_directory(directory_of(replace_target_));
}

}  // namespace pk::dos
