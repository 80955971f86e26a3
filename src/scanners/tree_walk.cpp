#include "scanners/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scanners/dos_names.h"

namespace pk::scan {

namespace {

constexpr std::size_t kDirentBuffer = 64 * 1024;
constexpr std::uint64_t kBlockBytes = 512;  // the unit of st_blocks

// One listed name: its host form (NUL-ended, for the system calls) and its
// DOS form, both held in the names text of its level.
struct Entry {
  std::uint32_t host_offset;
  std::uint32_t dos_offset;
  std::uint32_t dos_length;
};

// An open directory on the way from the root to the one being expanded.
struct Level {
  int fd = -1;
  std::size_t path_length = 0;  // of its DOS path
  std::string names;
  std::vector<Entry> dirs;
  std::vector<Entry> files;
  std::size_t next = 0;  // the next of dirs to visit

  const char* host(const Entry& e) const { return names.data() + e.host_offset; }
  std::string_view dos(const Entry& e) const {
    return std::string_view(names).substr(e.dos_offset, e.dos_length);
  }
  void clear() {
    names.clear();
    dirs.clear();
    files.clear();
    next = 0;
  }
};

enum class Kind { Directory, File, Other };

struct Inode {
  bool found = false;
  bool mount_root = false;
  dev_t device = 0;
  std::uint64_t allocated = 0;
};

Inode inspect(int dir_fd, const char* name, int flags) {
  struct statx st {};
  Inode inode;
  if (statx(dir_fd, name, flags | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BLOCKS, &st) != 0)
    return inode;
  inode.found = true;
  inode.mount_root = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                     (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  inode.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  inode.allocated = st.stx_blocks * kBlockBytes;
  return inode;
}

Kind kind_of(int dir_fd, const dirent64& d) {
  unsigned char type = d.d_type;
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (fstatat(dir_fd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (type == DT_DIR) return Kind::Directory;
  if (type == DT_REG) return Kind::File;
  return Kind::Other;  // symbolic links, devices, pipes, sockets
}

bool is_dot_or_dotdot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class Walker {
 public:
  Walker(char drive, const WalkOptions& options, TreeVisitor& visitor)
      : options_(options), visitor_(visitor), buffer_(kDirentBuffer) {
    path_ = {drive, ':', '\\'};
  }

  WalkResult run(int root_fd) {
    const Inode root = inspect(root_fd, "", AT_EMPTY_PATH);
    device_ = root.device;
    visitor_.directory(path_, options_.sizes ? root.allocated : 0);
    const int fd = ::dup(root_fd);
    if (fd >= 0) enter(fd);
    while (depth_ > 0) step();
    return result_;
  }

 private:
  // Visits the next child of the deepest level, or leaves that level.
  void step() {
    Level& top = levels_[depth_ - 1];
    if (top.next == top.dirs.size()) {
      ::close(top.fd);
      --depth_;
      return;
    }
    const Entry child = top.dirs[top.next++];
    set_path(top.path_length, top.dos(child));
    visit(top.fd, top.host(child));
  }

  void visit(int parent_fd, const char* host_name) {
    const Inode inode = inspect(parent_fd, host_name, 0);
    visitor_.directory(path_, options_.sizes ? inode.allocated : 0);
    if (!inode.found || inode.mount_root || inode.device != device_) return;
    const int fd = ::openat(parent_fd, host_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) enter(fd);
  }

  // Reads the open directory whose DOS path is path_, reports its files
  // and makes it the deepest level; an unreadable one is closed again.
  void enter(int fd) {
    if (depth_ == levels_.size()) levels_.emplace_back();
    Level& level = levels_[depth_];
    level.clear();
    level.fd = fd;
    level.path_length = path_.size();
    if (!read_entries(level)) {
      ::close(fd);
      return;
    }
    sort_by_name(level, level.dirs);
    if (options_.files) report_files(level);
    ++depth_;
  }

  bool read_entries(Level& level) {
    for (;;) {
      const ssize_t got = getdents64(level.fd, buffer_.data(), buffer_.size());
      if (got < 0) return false;
      if (got == 0) return true;
      for (ssize_t at = 0; at < got;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer_.data() + at);
        at += d->d_reclen;
        if (!is_dot_or_dotdot(d->d_name)) add_entry(level, *d);
      }
    }
  }

  void add_entry(Level& level, const dirent64& d) {
    const Kind kind = kind_of(level.fd, d);
    if (kind == Kind::Other || (kind == Kind::File && !options_.files)) return;
    const std::optional<std::string> dos = listable_name(d.d_name);
    if (!dos) {
      ++result_.passed_over;
      return;
    }
    Entry entry{};
    entry.host_offset = static_cast<std::uint32_t>(level.names.size());
    level.names.append(d.d_name);
    level.names.push_back('\0');
    entry.dos_offset = static_cast<std::uint32_t>(level.names.size());
    entry.dos_length = static_cast<std::uint32_t>(dos->size());
    level.names.append(*dos);
    (kind == Kind::Directory ? level.dirs : level.files).push_back(entry);
  }

  static void sort_by_name(const Level& level, std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(), [&level](const Entry& a, const Entry& b) {
      return dos_name_less(level.dos(a), level.dos(b));
    });
  }

  void report_files(Level& level) {
    sort_by_name(level, level.files);
    for (const Entry& file : level.files) {
      set_path(level.path_length, level.dos(file));
      std::uint64_t allocated = 0;
      if (options_.sizes) allocated = inspect(level.fd, level.host(file), 0).allocated;
      visitor_.file(path_, allocated);
    }
    path_.resize(level.path_length);
  }

  // path_ becomes the directory path of the given length joined with name.
  void set_path(std::size_t length, std::string_view name) {
    path_.resize(length);
    if (path_.back() != '\\') path_.push_back('\\');
    path_.append(name);
  }

  const WalkOptions& options_;
  TreeVisitor& visitor_;
  std::vector<char> buffer_;
  std::vector<Level> levels_;
  std::size_t depth_ = 0;
  std::string path_;
  dev_t device_ = 0;
  WalkResult result_;
};

}  // namespace

WalkResult walk_drive(int root_fd, char drive, const WalkOptions& options, TreeVisitor& visitor) {
  return Walker(drive, options, visitor).run(root_fd);
}

}  // namespace pk::scan
