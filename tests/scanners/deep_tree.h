#pragma once
// Trees deeper than one path can name (their paths run past PATH_MAX):
// made and removed one level at a time through descriptors, never by a
// path longer than a few names, and described in memory, so that a test
// knows the listing they give.

#include <filesystem>
#include <string>
#include <vector>

namespace pk::test {

// A chain of directories of one name, each inside the one before, with
// the same directories beside it at every level.
struct Chain {
  std::string name;                 // the directory that carries the chain on
  int depth = 0;                    // how many levels deep it goes
  std::vector<std::string> beside;  // made beside it at each level, as short relative paths ("b", "b/x")
  std::string file;                 // when not empty, a file of this name in every directory of the chain
};

// A directory as the tree was made: its subdirectories and files, in the
// order they were made.
struct TreeModel {
  std::string name;
  std::vector<TreeModel> dirs;
  std::vector<std::string> files;
};

// The chains made side by side in an existing empty directory, which is
// removed with everything below it at the end.
class DeepTree {
 public:
  DeepTree(const std::filesystem::path& root, const std::vector<Chain>& chains);
  ~DeepTree();
  DeepTree(const DeepTree&) = delete;
  DeepTree& operator=(const DeepTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  const TreeModel& model() const { return model_; }
  std::size_t directories() const;

 private:
  std::filesystem::path root_;
  TreeModel model_;
};

// The directory lines that a scanner writes for the tree as drive D:, in
// pre-order with the children of each directory sorted by DOS name: LD's
// ("D:\ (root)", "D:\a\b") and CHKDSK /V's ("Directory D:\a", then the
// directory's files by their full paths).
std::vector<std::string> ld_lines(const TreeModel& root);
std::vector<std::string> chkdsk_lines(const TreeModel& root);

// The lines of a scanner's output that name a directory or a file of drive D:.
std::vector<std::string> listed_lines(const std::string& output);

// Removes a directory and everything below it, however deep; a part it
// cannot remove is left.
void remove_tree(const std::filesystem::path& root);

}  // namespace pk::test
