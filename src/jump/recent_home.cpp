#include "jump/recent_home.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "process/descriptor.h"
#include "process/write_all.h"
#include "text/shown.h"

namespace pk::jump {

namespace {

constexpr const char* kNoteName = "go-bat-directory";
// A host path runs to 4,096 bytes; a longer note is no note of ours.
constexpr std::size_t kLongestNote = 8192;

std::string errno_text(int error) { return std::strerror(error); }

// Each folder of the path that is missing, made 0700; an existing one is
// left as it is.
bool make_folders(const std::string& dir) {
  for (std::size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
    const std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

// The note's own folder: a directory of this user's that nobody else may
// write, reached through no symbolic link at its end.
std::optional<std::string> open_own_folder(const std::string& dir, int& fd) {
  fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return dir + ": " + errno_text(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return dir + ": " + errno_text(errno);
  if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return dir + " belongs to another user or may be written by others";
  return std::nullopt;
}

std::string partial_name() {
  std::random_device random;
  return std::string(".") + kNoteName + ".partial-" + std::to_string(random()) + std::to_string(::getpid());
}

// The note written to a new file of the folder and renamed into place.
std::optional<std::string> replace_note(int dir_fd, const std::string& dir, const std::string& text) {
  const std::string partial = partial_name();
  const process::OwnedDescriptor out(
      ::openat(dir_fd, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd() < 0) return dir + ": " + errno_text(errno);
  const bool written = process::write_all(out.fd(), text) && ::fsync(out.fd()) == 0;
  const int error = errno;
  if (!written || ::renameat(dir_fd, partial.c_str(), dir_fd, kNoteName) != 0) {
    const int failure = written ? errno : error;
    ::unlinkat(dir_fd, partial.c_str(), 0);
    return dir + "/" + kNoteName + ": " + errno_text(failure);
  }
  return std::nullopt;
}

// The directory that a note's text names: one absolute path on one line,
// without control bytes; nothing when the text is no such note.
std::optional<std::string> noted_directory(std::string_view text) {
  if (text.size() < 2 || text.front() != '/' || text.back() != '\n') return std::nullopt;
  text.remove_suffix(1);
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
  }
  return std::string(text);
}

// The note's bytes: a plain file of this user's of at most the longest
// note, read without waiting; nothing when there is none, with the errno in error.
std::optional<std::string> read_note(const std::string& path, int& error) {
  const process::OwnedDescriptor in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  error = errno;
  if (in.fd() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(in.fd(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      info.st_size > static_cast<off_t>(kLongestNote)) {
    error = EINVAL;
    return std::nullopt;
  }
  std::array<char, kLongestNote + 1> buffer{};
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(in.fd(), buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::string(buffer.data(), got);
}

constexpr const char* kHowToMakeOne =
    "run pathkite --update (or Create/Update in its menu) where PATHKITE.SET lies, or name a directory with --init "
    "SHELL --dir DIR";

}  // namespace

std::string state_directory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/pathkite";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/pathkite";
  return {};
}

std::optional<std::string> note_recent_home(const std::string& host_dir) {
  const std::string dir = state_directory();
  if (dir.empty()) return std::string("neither XDG_STATE_HOME nor HOME names a directory");
  if (!make_folders(dir)) return dir + ": " + errno_text(errno);
  int fd = -1;
  const auto refused = open_own_folder(dir, fd);
  const process::OwnedDescriptor folder(fd);
  if (refused) return refused;
  // A note that names the directory already stays as it is.
  int error = 0;
  if (read_note(dir + "/" + kNoteName, error) == host_dir + "\n") return std::nullopt;
  return replace_note(folder.fd(), dir, host_dir + "\n");
}

RecentHome recent_home() {
  const std::string dir = state_directory();
  if (dir.empty())
    return {{},
            "neither XDG_STATE_HOME nor HOME is set, so no recent GO.BAT can be found: " + std::string(kHowToMakeOne)};
  const std::string path = dir + "/" + kNoteName;
  int error = 0;
  const auto text = read_note(path, error);
  if (!text && error == ENOENT) return {{}, std::string("No GO.BAT has been made yet: ") + kHowToMakeOne};
  const auto noted = text ? noted_directory(*text) : std::nullopt;
  if (!noted) return {{}, text::shown(path) + " is not a note of a directory: " + kHowToMakeOne};
  return {*noted, {}};
}

}  // namespace pk::jump
