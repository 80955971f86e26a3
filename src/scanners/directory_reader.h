#pragma once
// One directory as the walk reads it: the names of its subdirectories and
// regular files that a listing can carry, each sorted by DOS name.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pk::scan {

// A name held in a NameList's text: its host form (NUL-ended, for the
// system calls) and its DOS form.
struct NameEntry {
  std::uint32_t host_offset;
  std::uint32_t dos_offset;
  std::uint32_t dos_length;
};

struct NameList {
  std::string text;
  std::vector<NameEntry> entries;

  const char* host(const NameEntry& e) const { return text.data() + e.host_offset; }
  std::string_view dos(const NameEntry& e) const {
    return std::string_view(text).substr(e.dos_offset, e.dos_length);
  }
  void clear() {
    text.clear();
    entries.clear();
  }
  std::size_t bytes() const { return text.capacity() + entries.capacity() * sizeof(NameEntry); }
};

// What one statx tells the walk about a name.
struct Inode {
  bool found = false;
  bool mount_root = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t allocated = 0;  // bytes
};

// The inode of name in the directory dir_fd, without following a symbolic
// link or triggering an automount; flags may add AT_EMPTY_PATH.
Inode inspect(int dir_fd, const char* name, int flags);

// Reads directories, one at a time, through a buffer of its own (one reader
// a thread).
class DirectoryReader {
 public:
  explicit DirectoryReader(bool with_files);

  // Reads the open directory fd into subdirs and (when asked for) files,
  // each sorted; names that cannot be carried, and directories that would
  // take over one of GO.BAT's labels, are left out and counted in
  // passed_over. False when the directory cannot be read.
  bool read(int fd, NameList& subdirs, NameList& files, std::uint64_t& passed_over);

 private:
  void add(int fd, const char* host_name, unsigned char type, NameList& subdirs, NameList& files,
           std::uint64_t& passed_over);

  std::vector<char> buffer_;
  bool with_files_;
};

}  // namespace pk::scan
