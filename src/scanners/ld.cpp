#include <string>

#include "scanners/reports.h"
#include "scanners/scan_session.h"
#include "scanners/scanner.h"
#include "scanners/tree_walk.h"

namespace pk::scan {

namespace {

// The closing numbers are right-aligned in this many columns. No line of
// the report but the directories has a colon as its second character or a
// comma, so the listing reader takes no other line for a directory.
constexpr std::size_t kCountWidth = 6;

class LdLister : public TreeVisitor {
 public:
  explicit LdLister(Output& out) : out_(out) {}

  void directory(std::string_view dos_path, std::uint64_t) override {
    ++count_;
    if (dos_path.size() == 3) {  // "C:\"
      out_.text(dos_path);
      out_.line(" (root)");
    } else {
      out_.line(dos_path);
    }
  }
  void file(std::string_view, std::uint64_t) override {}

  std::uint64_t count() const { return count_; }

 private:
  Output& out_;
  std::uint64_t count_ = 0;
};

std::string count_line(std::uint64_t n, std::string_view one, std::string_view many) {
  return right_aligned(std::to_string(n), kCountWidth) + ' ' + std::string(noun(n, one, many));
}

void list_tree(const DriveTarget& target, int root_fd, Output& out) {
  out.line(std::string("Directories of drive ") + target.letter + ':');
  out.line();
  LdLister lister(out);
  const WalkResult result = walk_drive(root_fd, target.letter, WalkOptions{}, lister);
  out.line();
  out.line(count_line(lister.count(), "directory", "directories"));
  if (result.passed_over) out.line(count_line(result.passed_over, "name", "names") + " passed over");
}

}  // namespace

int run_ld(int, char**) { return run_scan("LD", list_tree); }

}  // namespace pk::scan
