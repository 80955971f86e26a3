/*
 * Builds deep directory trees on disk together with a TreeModel of what was made, turns the model
 * into the lines expected of a listing, and removes the trees again. Making and removing work
 * relative to an open directory descriptor, one level at a time, so no full path is ever handed to
 * the system and depth is not bound by the path length limit. The constructor makes the chains one
 * after another under an existing root, and the destructor removes everything below it and the
 * root too. Expected lines come from the model alone, while listed_lines picks the comparable
 * lines out of real output.
 */
#include "scanners/deep_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "scanners/dos_names.h"

namespace pk::test {

namespace {

namespace fs = std::filesystem;

// O_NOFOLLOW makes opening a symbolic link fail, so a walk down the tree cannot be led out of it
// by its last step.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int open_dir(int at, const char* name) {
  const int fd = ::openat(at, name, kDirFlags);
  if (fd < 0) throw std::runtime_error(std::string("cannot open ") + name);
  return fd;
}

void make_dir(int at, const std::string& path) {
  if (::mkdirat(at, path.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path);
}

void make_file(int at, const std::string& name) {
  const int fd = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot make " + name);
  ::close(fd);
}

// Finds the child or adds it. The reference points into parent.dirs and holds only until that
// vector next grows.
TreeModel& child_named(TreeModel& parent, std::string_view name) {
  for (TreeModel& dir : parent.dirs)
    if (dir.name == name) return dir;
  parent.dirs.push_back(TreeModel{std::string(name), {}, {}});
  return parent.dirs.back();
}

// Makes a relative path of directories ("b/x") below at, and notes it.
void make_beside(int at, const std::string& path, TreeModel& parent) {
  TreeModel* node = &parent;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(start, end - start);
    const bool known = std::any_of(node->dirs.begin(), node->dirs.end(),
                                   [&](const TreeModel& dir) { return dir.name == part; });
    // The model, not the disk, tells whether a part exists, so "b/x" and "b/y" share one "b". For
    // "b/x" the passes make "b" and then "b/x", both relative to at, while node follows along in
    // the model.
    if (!known) make_dir(at, path.substr(0, end));
    node = &child_named(*node, part);
    start = end + 1;
  }
}

void make_chain(int root_fd, const Chain& chain, TreeModel& root) {
  // The loop closes its descriptor at every level; starting from a duplicate leaves root_fd open
  // for the caller's next chain.
  int fd = ::fcntl(root_fd, F_DUPFD_CLOEXEC, 0);
  TreeModel* at = &root;
  for (int level = 0; level < chain.depth; ++level) {
    for (const std::string& path : chain.beside) make_beside(fd, path, *at);
    make_dir(fd, chain.name);
    at->dirs.push_back(TreeModel{chain.name, {}, {}});
    // Taken after the last push into this level's dirs, since a later push could move the elements
    // and leave the pointer dangling.
    at = &at->dirs.back();
    const int next = open_dir(fd, chain.name.c_str());
    ::close(fd);
    fd = next;
    if (!chain.file.empty()) {
      make_file(fd, chain.file);
      at->files.push_back(chain.file);
    }
  }
  ::close(fd);
}

// The root already ends in a backslash: "D:\" and "A" give "D:\A", and "D:\A" and "B" give
// "D:\A\B".
std::string joined(const std::string& dos_path, const std::string& name) {
  return dos_path.ends_with('\\') ? dos_path + name : dos_path + "\\" + name;
}

// Orders pointers rather than copies of whole subtrees; they are valid only while items lives
// unchanged.
template <typename Item, typename Name>
std::vector<const Item*> sorted(const std::vector<Item>& items, Name name) {
  std::vector<const Item*> order;
  for (const Item& item : items) order.push_back(&item);
  std::sort(order.begin(), order.end(),
            [&](const Item* a, const Item* b) { return scan::dos_name_less(name(*a), name(*b)); });
  return order;
}

// Writes a directory before its subdirectories, each branch to its end before the next, with names
// in DOS order at each level.
void list_dirs(const TreeModel& dir, const std::string& dos_path, bool with_files,
               std::vector<std::string>& lines) {
  if (with_files) {
    lines.push_back("Directory " + dos_path);
    for (const std::string* file : sorted(dir.files, [](const std::string& f) { return f; }))
      lines.push_back(joined(dos_path, *file));
  } else {
    // Only the root's path, "D:\", is three characters long; the shortest below it, such as
    // "D:\A", has four.
    lines.push_back(dos_path.size() == 3 ? dos_path + " (root)" : dos_path);
  }
  for (const TreeModel* sub : sorted(dir.dirs, [](const TreeModel& d) { return d.name; }))
    list_dirs(*sub, joined(dos_path, sub->name), with_files, lines);
}

// Counts the given directory itself, so a single chain of depth 3 with nothing beside it gives 4.
std::size_t count_dirs(const TreeModel& dir) {
  std::size_t n = 1;
  for (const TreeModel& sub : dir.dirs) n += count_dirs(sub);
  return n;
}

// Removes the files and symbolic links of the open directory fd and gives
// the name of one of its subdirectories; false when it has none.
bool clear_files_and_find_dir(int fd, std::string& subdir) {
  // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and fd
  // stays usable.
  DIR* stream = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!stream) return false;
  ::rewinddir(stream);  // the copy shares its offset with fd
  bool found = false;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    // Without following links, a link to a directory counts as a file: the link is unlinked and
    // its target left alone.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      subdir = entry->d_name;
      found = true;
      // Entries after this one wait for the next visit, when the caller is back from the emptied
      // subdirectory and scans again.
      break;
    }
    ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(stream);
  return found;
}

}  // namespace

DeepTree::DeepTree(const fs::path& root, const std::vector<Chain>& chains) : root_(root) {
  const int fd = ::open(root.c_str(), kDirFlags);
  if (fd < 0) throw std::runtime_error("cannot open " + root.string());
  for (const Chain& chain : chains) make_chain(fd, chain, model_);
  ::close(fd);
}

DeepTree::~DeepTree() { remove_tree(root_); }

std::size_t DeepTree::directories() const { return count_dirs(model_); }

std::vector<std::string> ld_lines(const TreeModel& root) {
  std::vector<std::string> lines;
  list_dirs(root, "D:\\", false, lines);
  return lines;
}

std::vector<std::string> chkdsk_lines(const TreeModel& root) {
  std::vector<std::string> lines;
  list_dirs(root, "D:\\", true, lines);
  return lines;
}

// Keeps only lines that begin with a D: path or a directory heading, dropping other text. A last
// line without CR LF still counts: end becomes the size, and start then passes it and ends the
// loop.
std::vector<std::string> listed_lines(const std::string& output) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < output.size();) {
    std::size_t end = output.find("\r\n", start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.starts_with("D:\\") || line.starts_with("Directory D:\\")) lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// Goes down one directory at a time, holding one descriptor and the names
// of the way back, and removes each directory once it is empty.
void remove_tree(const fs::path& root) {
  int fd = ::open(root.c_str(), kDirFlags);
  if (fd < 0) return;
  std::vector<std::string> way;
  for (;;) {
    std::string subdir;
    if (clear_files_and_find_dir(fd, subdir)) {
      const int child = ::openat(fd, subdir.c_str(), kDirFlags);
      if (child < 0) break;
      ::close(fd);
      fd = child;
      way.push_back(subdir);
      continue;
    }
    if (way.empty()) break;
    // Going back through ".." spares one open descriptor per level, which a deep tree could
    // exhaust.
    const int parent = ::openat(fd, "..", kDirFlags);
    if (parent < 0) break;
    ::close(fd);
    fd = parent;
    // fd is now the parent, and the last name in way is the directory just emptied. For a/b the
    // way grows to a, b; b is removed from a, then a from the root. A failure leaves the name in
    // way, so the root is not tried below.
    if (::unlinkat(fd, way.back().c_str(), AT_REMOVEDIR) != 0) break;
    way.pop_back();
  }
  ::close(fd);
  if (way.empty()) ::rmdir(root.c_str());
}

}  // namespace pk::test
