/*
 * Reads an open directory into two lists, subdirectories and files, sorted by DOS name, and looks
 * up an entry's inode, allocated size and mount state. read() takes raw records from the kernel a
 * buffer at a time, and add() picks the list for each and stores its names there. The buffer
 * belongs to the reader and is filled anew by each read, so one reader must not serve two threads
 * at once.
 */
#include "scanners/directory_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "scanners/dos_names.h"

namespace pk::scan {

namespace {

constexpr std::size_t kDirentBuffer = 64 * 1024;
constexpr std::uint64_t kBlockBytes = 512;  // the unit of stx_blocks

enum class Kind { Directory, File, Other };

Kind kind_of(int dir_fd, const char* name, unsigned char type) {
  // Some file systems give no type with the entry, and only then is a stat spent on it. An entry
  // that cannot be looked up counts as Other and is left out.
  if (type == DT_UNKNOWN) {
    struct stat st {};
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (type == DT_DIR) return Kind::Directory;
  if (type == DT_REG) return Kind::File;
  return Kind::Other;  // symbolic links, devices, pipes, sockets
}

bool is_dot_or_dotdot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void sort_by_name(NameList& list) {
  std::sort(list.entries.begin(), list.entries.end(), [&list](const NameEntry& a, const NameEntry& b) {
    return dos_name_less(list.dos(a), list.dos(b));
  });
}

}  // namespace

Inode inspect(int dir_fd, const char* name, int flags) {
  struct statx st {};
  Inode inode;
  // What the kernel has at hand will do: a network file system is not
  // asked again for the sizes.
  constexpr int kAlways = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
  if (statx(dir_fd, name, flags | kAlways, STATX_INO | STATX_BLOCKS, &st) != 0)
    return inode;
  inode.found = true;
  // The mask tells whether the attribute is reported at all; a clear bit without it says nothing,
  // so mount_root is then false.
  inode.mount_root = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                     (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  inode.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  inode.inode = st.stx_ino;
  // This is the space taken on the disk, not the file's length: 8 blocks give 4096 bytes, even for
  // a file of 10 bytes.
  inode.allocated = st.stx_blocks * kBlockBytes;
  return inode;
}

DirectoryReader::DirectoryReader(bool with_files) : buffer_(kDirentBuffer), with_files_(with_files) {}

// Reading starts at the descriptor's present position. The lists are emptied first, but
// passed_over is added to, so a caller can sum over many directories. On false the lists may hold
// part of the entries, unsorted.
bool DirectoryReader::read(int fd, NameList& subdirs, NameList& files, std::uint64_t& passed_over) {
  subdirs.clear();
  files.clear();
  for (;;) {
    const ssize_t got = getdents64(fd, buffer_.data(), buffer_.size());
    if (got < 0) return false;
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer_.data() + at);
      // Records differ in length, so the next one is found by d_reclen; d still points at this
      // one.
      at += d->d_reclen;
      if (!is_dot_or_dotdot(d->d_name)) add(fd, d->d_name, d->d_type, subdirs, files, passed_over);
    }
  }
  sort_by_name(subdirs);
  if (with_files_) sort_by_name(files);
  return true;
}

void DirectoryReader::add(int fd, const char* host_name, unsigned char type, NameList& subdirs,
                          NameList& files, std::uint64_t& passed_over) {
  const Kind kind = kind_of(fd, host_name, type);
  if (kind == Kind::Other || (kind == Kind::File && !with_files_)) return;
  NameList& list = kind == Kind::Directory ? subdirs : files;
  const std::size_t start = list.text.size();
  const std::size_t host_length = std::strlen(host_name);
  list.text.append(host_name, host_length + 1);  // with its NUL
  const std::size_t dos_offset = list.text.size();
  // The DOS name is appended first and judged in place. When it is refused, cutting the text back
  // to start drops both names, so no entry is left pointing at them.
  if (!append_listable_name(list.text, std::string_view(host_name, host_length)) ||
      (kind == Kind::Directory && takes_over_a_label(std::string_view(list.text).substr(dos_offset)))) {
    list.text.resize(start);
    ++passed_over;
    return;
  }
  // Offsets stay right when the growing text moves in memory, as pointers would not. For
  // "readme.txt" as the first name, start is 0 and dos_offset is 11: ten characters and the NUL.
  list.entries.push_back(NameEntry{static_cast<std::uint32_t>(start),
                                   static_cast<std::uint32_t>(dos_offset),
                                   static_cast<std::uint32_t>(list.text.size() - dos_offset)});
}

}  // namespace pk::scan
