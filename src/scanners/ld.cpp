#include <string>

#include "scanners/reports.h"
#include "scanners/scan_session.h"
#include "scanners/scanner.h"
#include "scanners/tree_walk.h"
#include "scanners/walk_threads.h"

namespace pk::scan {

namespace {

// The closing numbers are right-aligned in this many columns. No line of
// the report but the directories has a colon as its second character or a
// comma, so the listing reader takes no other line for a directory.
constexpr std::size_t kCountWidth = 6;

// Each directory by its full path; the root as "C:\ (root)".
class LdFormatter : public TreeFormatter {
 public:
  void directory(std::string& text, std::string_view dos_path) const override {
    text += dos_path;
    if (dos_path.size() == 3) text += " (root)";  // "C:\"
    text += "\r\n";
  }
  void file(std::string&, std::string_view) const override {}
};

std::string count_line(std::uint64_t n, std::string_view one, std::string_view many) {
  return text::right_aligned(std::to_string(n), kCountWidth) + ' ' + std::string(text::noun(n, one, many));
}

void list_tree(const DriveTarget& target, int root_fd, Output& out) {
  out.line(std::string("Directories of drive ") + target.letter + ':');
  out.line();
  const WalkOptions options{.threads = walk_threads(root_fd)};
  const WalkTotals result = walk_drive(root_fd, target.letter, options, LdFormatter(), out);
  out.line();
  out.line(count_line(result.directories, "directory", "directories"));
  if (result.passed_over) out.line(count_line(result.passed_over, "name", "names") + " passed over");
}

}  // namespace

int run_ld(int, char**) { return run_scan("LD", list_tree); }

}  // namespace pk::scan
