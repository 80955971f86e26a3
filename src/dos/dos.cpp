#include "dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <climits>
#include <cstdlib>

#include "text/cp437.h"
#include "dos/error.h"
#include "dos/paths.h"
#include "text/ascii.h"

extern char** environ;

namespace pk::dos {

namespace {

constexpr mode_t kNewFileMode = 0666;

std::size_t slot(char letter) {
  return static_cast<std::size_t>((letter >= 'a' ? letter - 'a' : letter - 'A'));
}

bool host_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

bool host_is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string join_host(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The entry of a host directory that a DOS name (as UTF-8) stands for: the
// exact name when it exists, else the first of the entries that match it
// without regard to case, else the name as given.
std::string find_entry(const std::string& host_dir, const std::string& name) {
  if (host_exists(join_host(host_dir, name))) return name;
  std::string found;
  if (DIR* dir = ::opendir(host_dir.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string candidate = entry->d_name;
      if (dos_names_equal(candidate, name) && (found.empty() || candidate < found)) found = candidate;
    }
    ::closedir(dir);
  }
  return found.empty() ? name : found;
}

bool below(const std::string& host_path, const std::string& root) {
  if (root == "/") return !host_path.empty() && host_path.front() == '/';
  return host_path == root || (host_path.size() > root.size() &&
                               host_path.compare(0, root.size(), root) == 0 &&
                               host_path[root.size()] == '/');
}

// The open flags of a use: a scratch file's name is never followed as a
// symbolic link, and a write to one only ever makes it.
int use_flags(int flags, FileUse use) {
  if (use == FileUse::Shared) return flags;
  if ((flags & O_TRUNC) != 0) flags = (flags & ~O_TRUNC) | O_EXCL;
  return flags | O_NOFOLLOW;
}

// A file that the use may open: a regular file, and a scratch file by its
// one name alone.
bool may_open(const struct stat& info, FileUse use) {
  return S_ISREG(info.st_mode) && (use == FileUse::Shared || info.st_nlink == 1);
}

// An open descriptor of a regular file, or -1 with errno set. The open never
// waits (a FIFO without a writer or reader would hold it for ever), and
// anything but a regular file (a FIFO, a device such as /dev/zero, a
// directory; for a scratch file, one of several names) is closed again with
// EISDIR standing for "not a file".
int open_regular(const std::string& host, int flags, FileUse use = FileUse::Shared) {
  for (;;) {
    const int fd = ::open(host.c_str(), use_flags(flags, use) | O_NONBLOCK | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !may_open(info, use)) {
      ::close(fd);
      errno = EISDIR;
      return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
}

// A file to write: created or emptied, or appended to.
int open_host(const std::string& host, int flags, FileUse use, const std::string& dos_path, const char* operation) {
  const int fd = open_regular(host, flags, use);
  if (fd < 0) throw_errno(Access::Write, operation, dos_path);
  return fd;
}

// A replacing write's partial file: ".GO.BAT.pathkite-partial-" and six
// characters of mkostemp's, beside its target, locked for as long as it is
// open. The name tells it from any other program's file, and the lock tells
// a live run's file from one that a killed run left behind.
constexpr std::string_view kPartialMark = ".pathkite-partial-";

std::string partial_prefix(const std::string& target_name) { return "." + target_name + std::string(kPartialMark); }

bool is_partial_of(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kPartialUnique || !entry.starts_with(prefix)) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the partial files of the target that earlier runs left: a regular
// file of that name that no live run holds locked. Nothing else is touched.
constexpr time_t kPartialQuietSeconds = 60;

void remove_stale_partials(const std::string& host_dir, const std::string& target_name) {
  const std::string prefix = partial_prefix(target_name);
  DIR* dir = ::opendir(host_dir.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!is_partial_of(name, prefix)) continue;
    const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Unlocked and untouched for a while: the lock is not held in the moment
    // between a partial file's making and its locking, nor between its
    // closing and its rename, so a fresh one may be another run's live file.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_mtime < ::time(nullptr) - kPartialQuietSeconds &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

HostNaming name_host_path(const DriveTable& drives, std::string_view host_path) {
  const std::string host(host_path);
  char best = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!drives.has(letter) || !below(host, drives.root(letter))) continue;
    if (best == 0 || drives.root(letter).size() > drives.root(best).size()) best = letter;
  }
  if (best == 0) return {std::nullopt, "no drive of the drive table covers it"};
  const std::string& root = drives.root(best);
  std::string rest = host.substr(root == "/" ? 0 : root.size());
  while (rest.size() > 1 && rest.back() == '/') rest.pop_back();
  if (rest.empty()) rest = "/";
  const auto cp437 = text::utf8_to_cp437(rest);
  if (!cp437) return {std::nullopt, "a name on its way is not UTF-8 or holds a character that code page 437 lacks"};
  if (cp437->find('\\') != std::string::npos) return {std::nullopt, "a name on its way holds a backslash"};
  std::string dos = *cp437;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return {std::string{best, ':'} + dos, {}};
}

WorkingDirectory process_working_directory() {
  char host_cwd[PATH_MAX];
  if (!::getcwd(host_cwd, sizeof host_cwd)) return {{}, errno};
  return {host_cwd, 0};
}

std::string process_search_path() {
  const char* path = std::getenv("DOSPATH");
  return path ? text::utf8_to_cp437_lenient(path) : std::string();
}

Dos::Dos(DosStart start) : drives_(std::move(start.drives)) {
  for (std::string& dir : cwd_) dir = "\\";
  set_search_path(start.search_path);
  if (start.host_directory.empty()) return;
  if (const auto named = dos_path_of_host(start.host_directory)) {
    current_ = (*named)[0];
    cwd_[slot(current_)] = named->substr(2);
  }
}

Dos::Dos(DriveTable table) : Dos(DosStart{std::move(table), {}, {}}) {}

std::string Dos::current_directory() const { return current_directory(current_); }

std::string Dos::current_directory(char drive) const {
  const char letter = text::ascii_upper(drive);
  return std::string{letter, ':'} + cwd_[slot(letter)];
}

void Dos::change_drive(char letter) {
  ready_root(letter, "changing to drive");
  current_ = text::ascii_upper(letter);
}

void Dos::change_directory(std::string_view dos_path) {
  const Resolved target = resolve(dos_path);
  ready_root(target.path.drive, "changing to");
  if (!host_is_directory(target.host)) throw DosError(err::kPathNotFound, "changing to", target.path.text());
  cwd_[slot(target.path.drive)] = target.path.directory_text();
}

std::string Dos::full_path(std::string_view dos_path) const { return canonical(dos_path).text(); }

std::string Dos::host_path(std::string_view dos_path) const { return resolve(dos_path).host; }

std::optional<std::string> Dos::dos_path_of_host(std::string_view host_path) const {
  return name_host_path(drives_, host_path).dos_path;
}

bool Dos::exists(std::string_view dos_path) const {
  try {
    return host_exists(resolve(dos_path).host);
  } catch (const DosError&) {
    return false;
  }
}

bool Dos::file_exists(std::string_view dos_path) const {
  try {
    struct stat info {};
    return ::stat(resolve(dos_path).host.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  } catch (const DosError&) {
    return false;
  }
}

bool Dos::is_plain_file(std::string_view dos_path) const {
  struct stat info {};
  return exists(dos_path) && ::stat(host_path(dos_path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Dos::is_directory(std::string_view dos_path) const {
  try {
    return host_is_directory(resolve(dos_path).host);
  } catch (const DosError&) {
    return false;
  }
}

void Dos::remove_every_spelling(std::string_view dos_path) {
  DosPath path = canonical(dos_path);
  if (path.names.empty()) return;
  const std::string name = text::cp437_to_utf8(path.names.back());
  path.names.pop_back();
  const Resolved dir = resolve(path.text());
  ready_root(dir.path.drive, "deleting");
  std::vector<std::string> found;
  if (DIR* handle = ::opendir(dir.host.c_str())) {
    while (const dirent* entry = ::readdir(handle)) {
      if (dos_names_equal(entry->d_name, name)) found.emplace_back(entry->d_name);
    }
    ::closedir(handle);
  }
  for (const std::string& entry : found) {
    const std::string host = join_host(dir.host, entry);
    struct stat info {};
    if (::lstat(host.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    if (::unlink(host.c_str()) != 0 && errno != ENOENT) {
      throw_errno(Access::Read, "deleting", dir.path.text() + (dir.path.names.empty() ? "" : "\\") +
                                                text::utf8_to_cp437_lenient(entry));
    }
  }
}

void Dos::remove_file(std::string_view dos_path) {
  const Resolved target = resolve(dos_path);
  ready_root(target.path.drive, "deleting");
  if (::unlink(target.host.c_str()) != 0) throw_errno(Access::Read, "deleting", target.path.text());
}

std::unique_ptr<InputFile> Dos::open_read(std::string_view dos_path, FileUse use) const {
  const Resolved target = resolve(dos_path);
  ready_root(target.path.drive, "opening");
  const int fd = open_regular(target.host, O_RDONLY, use);
  if (fd >= 0) return std::make_unique<InputFile>(fd, target.path.text());
  // A missing directory on the way is a missing path, not a missing file.
  if (errno == ENOENT && !host_is_directory(target.host.substr(0, target.host.rfind('/') + 1))) {
    throw DosError(err::kPathNotFound, "opening", target.path.text());
  }
  throw_errno(Access::Read, "opening", target.path.text());
}

std::unique_ptr<OutputFile> Dos::open_write(std::string_view dos_path, FileUse use) const {
  const Resolved target = resolve(dos_path);
  ready_root(target.path.drive, "creating");
  const int fd = open_host(target.host, O_WRONLY | O_CREAT | O_TRUNC, use, target.path.text(), "creating");
  return std::make_unique<OutputFile>(fd, target.path.text(), target.host);
}

std::unique_ptr<OutputFile> Dos::open_append(std::string_view dos_path, FileUse use) const {
  const Resolved target = resolve(dos_path);
  ready_root(target.path.drive, "opening");
  const int fd = open_host(target.host, O_WRONLY | O_CREAT | O_APPEND, use, target.path.text(), "opening");
  return std::make_unique<OutputFile>(fd, target.path.text(), target.host);
}

// A file without a name in the directory, which /proc can name later; -1
// where the host offers neither.
int open_unnamed(const std::string& host_dir) {
  const int fd = ::open(host_dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0) return fd;
  ::close(fd);
  return -1;
}

std::unique_ptr<OutputFile> Dos::open_replace(std::string_view dos_path, Partial partial) const {
  const Resolved target = resolve(dos_path);
  ready_root(target.path.drive, "creating");
  const auto slash = target.host.rfind('/');
  const std::string host_dir = target.host.substr(0, slash + 1);
  const std::string target_name = target.host.substr(slash + 1);
  remove_stale_partials(host_dir, target_name);
  std::string temp = host_dir + partial_prefix(target_name) + std::string(kPartialUnique, 'X');
  const int unnamed = partial == Partial::Unnamed ? open_unnamed(host_dir) : -1;
  const int fd = unnamed >= 0 ? unnamed : ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw_errno(Access::Write, "creating", target.path.text());
  if (unnamed < 0) ::flock(fd, LOCK_EX | LOCK_NB);  // a new file: no one else holds it
  // The new file gets the old one's permissions, or those of a new file.
  struct stat old {};
  const mode_t mode = ::stat(target.host.c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                            : (kNewFileMode & ~current_umask());
  ::fchmod(fd, mode);
  // An unnamed file takes the name when it is closed, its Xs made unique then.
  return std::make_unique<OutputFile>(fd, target.path.text(), temp, target.host, unnamed >= 0);
}

std::uintmax_t Dos::file_size(std::string_view dos_path) const {
  const Resolved target = resolve(dos_path);
  struct stat info {};
  if (::stat(target.host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::uintmax_t>(info.st_size);
}

void Dos::cut_back(std::string_view dos_path, std::uintmax_t size, FileUse use) const {
  const auto old = open_read(dos_path, use);
  const auto kept = open_replace(dos_path);
  std::vector<char> chunk(64 * 1024);
  for (std::uintmax_t left = size; left > 0;) {
    const std::size_t got = old->read(chunk.data(), static_cast<std::size_t>(std::min<std::uintmax_t>(left, chunk.size())));
    if (got == 0) break;
    kept->write(std::string_view(chunk.data(), got));
    left -= got;
  }
  kept->close();
}

std::vector<std::string> Dos::program_environment() const {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("DOSDRIVES=") || text.starts_with("DOSCD=") || DriveTable::is_handover_variable(text)) {
      continue;
    }
    env.emplace_back(text);
  }
  // DOSDRIVES as well when it can carry the table: a table from the host's
  // mounts may hold a directory that it cannot, and a program that reads
  // DOSDRIVES then finds the same mounts itself.
  if (drives_.fits_dosdrives()) env.push_back("DOSDRIVES=" + drives_.to_dosdrives());
  for (std::string& variable : drives_.handover_variables()) env.push_back(std::move(variable));
  env.push_back("DOSCD=" + text::cp437_to_utf8(current_directory()));
  return env;
}

void Dos::set_search_path(std::string_view dos_list) {
  search_path_.clear();
  while (!dos_list.empty()) {
    const auto semicolon = dos_list.find(';');
    std::string_view dir = dos_list.substr(0, semicolon);
    while (!dir.empty() && dir.front() == ' ') dir.remove_prefix(1);
    while (!dir.empty() && dir.back() == ' ') dir.remove_suffix(1);
    if (!dir.empty()) search_path_.emplace_back(dir);
    dos_list.remove_prefix(semicolon == std::string_view::npos ? dos_list.size() : semicolon + 1);
  }
}

void Dos::append_search_directory(std::string dos_dir) { search_path_.push_back(std::move(dos_dir)); }

std::string Dos::search_path_text() const {
  std::string text;
  for (const std::string& dir : search_path_) {
    if (!text.empty()) text += ';';
    text += dir;
  }
  return text;
}

int spelt_directory_there(const void* spelt) {
  const auto& dir = *static_cast<const SpeltDirectory*>(spelt);
  struct stat info {};
  if (::stat(dir.host_root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      ::access(dir.host_root.c_str(), R_OK | X_OK) != 0)
    return 0;
  return ::stat(dir.host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

std::optional<SpeltDirectory> Dos::spelt_directory(char drive, std::string_view directory) const {
  const char letter = text::ascii_upper(drive);
  if (letter < 'A' || letter > 'Z' || !drives_.has(letter) || !directory.starts_with('\\') || !carries_whole(directory))
    return std::nullopt;
  SpeltDirectory spelt{std::string{letter, ':'}, drives_.root(letter), drives_.root(letter)};
  std::string_view rest = directory.substr(1);
  while (!rest.empty()) {
    const auto slash = rest.find_first_of("\\/");
    const std::string_view name = rest.substr(0, slash);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    spelt.dos_path += '\\';
    spelt.dos_path += name;
    spelt.host_path = join_host(spelt.host_path, text::cp437_to_utf8(name));
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
  }
  if (spelt.dos_path.size() == 2) spelt.dos_path += '\\';
  return spelt;
}

std::string Dos::current_host_directory() const { return host_path(current_directory()); }

DosPath Dos::canonical(std::string_view dos_path) const {
  return canonicalise(dos_path, current_, [this](char drive) { return cwd_[slot(drive)]; });
}

Dos::Resolved Dos::resolve(std::string_view dos_path) const {
  Resolved out{canonical(dos_path), {}};
  if (!drives_.has(out.path.drive)) throw DosError(err::kPathNotFound, "finding", out.path.text());
  out.host = drives_.root(out.path.drive);
  bool found_so_far = true;
  for (std::string& name : out.path.names) {
    const std::string host_name = text::cp437_to_utf8(name);
    const std::string entry = found_so_far ? find_entry(out.host, host_name) : host_name;
    found_so_far = host_exists(join_host(out.host, entry));
    out.host = join_host(out.host, entry);
    if (found_so_far) name = text::utf8_to_cp437(entry).value_or(name);
  }
  return out;
}

void Dos::ready_root(char letter, const char* operation) const {
  const std::string drive{text::ascii_upper(letter), ':'};
  if (!drives_.has(letter)) throw DosError(err::kPathNotFound, operation, drive);
  const std::string& root = drives_.root(letter);
  if (!host_is_directory(root) || ::access(root.c_str(), R_OK | X_OK) != 0) {
    throw DosError(err::kDiskNotReady, operation, drive);
  }
}

}  // namespace pk::dos
