// LD.EXE and CHKDSK.EXE /V list every directory of deep trees however few
// files they may open, on one thread as on many.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scanners/deep_tree.h"
#include "scanners/run_program.h"
#include "support/temp_dir.h"

namespace pk::test {
namespace {

namespace fs = std::filesystem;

const std::string kLd = std::string(PK_BUILD_DIR) + "/LD.EXE";
const std::string kChkdsk = std::string(PK_BUILD_DIR) + "/CHKDSK.EXE";

const char* const kThreadCounts[] = {"1", "2", "8", "64"};

// The lines of a report that are the same in every run: CHKDSK's free disk
// space and memory are not.
std::string steady_lines(const std::string& output) {
  std::string kept;
  for (std::size_t start = 0; start < output.size();) {
    std::size_t end = output.find("\r\n", start);
    end = end == std::string::npos ? output.size() : end + 2;
    const std::string line = output.substr(start, end - start);
    if (line.find("available") == std::string::npos && line.find("memory") == std::string::npos &&
        line.find("bytes free") == std::string::npos)
      kept += line;
    start = end;
  }
  return kept;
}

// Empty when both texts have the same lines; otherwise where they part,
// kept short (the lines of a deep tree run to thousands of bytes).
std::string first_difference(const std::string& got, const std::string& expected) {
  const auto split = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  };
  const std::vector<std::string> a = split(got);
  const std::vector<std::string> b = split(expected);
  const auto tail = [](const std::vector<std::string>& lines, std::size_t i) {
    if (i >= lines.size()) return std::string("(no line)");
    const std::string& line = lines[i];
    return line.size() > 80 ? "..." + line.substr(line.size() - 80) : line;
  };
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    if (i >= a.size() || i >= b.size() || a[i] != b[i])
      return "line " + std::to_string(i + 1) + " of " + std::to_string(a.size()) + " is " + tail(a, i) +
             ", not " + tail(b, i) + " (of " + std::to_string(b.size()) + ")";
  return "";
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct Scanner {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> (*expected_lines)(const TreeModel&);
};

const Scanner kScanners[] = {{kLd, {}, ld_lines}, {kChkdsk, {"/v"}, chkdsk_lines}};

ProgramRun scan(const Scanner& scanner, const fs::path& tree, const std::string& threads,
                unsigned open_files) {
  ProgramLaunch launch;
  launch.program = scanner.program;
  launch.args = scanner.args;
  launch.env = {"DOSDRIVES=D=" + tree.string(), "DOSCD=D:\\", std::string("SCANNER_THREADS=") + threads};
  launch.cwd = tree.string();
  launch.open_files = open_files;
  return run_program(launch);
}

// Each tree is listed in full with the limit of open files the tests run
// with; under each low limit, on every number of threads, every scanner
// writes the very same report.
void expect_same_listing_under_limits(const DeepTree& tree, const std::vector<unsigned>& limits) {
  for (const Scanner& scanner : kScanners) {
    const ProgramRun full = scan(scanner, tree.root(), "1", 0);
    ASSERT_EQ(full.status, 0) << scanner.program << ": " << full.err;
    ASSERT_EQ(first_difference(joined_lines(listed_lines(full.out)), joined_lines(scanner.expected_lines(tree.model()))), "")
        << scanner.program;
    for (const char* threads : kThreadCounts) {
      for (const unsigned limit : limits) {
        const ProgramRun low = scan(scanner, tree.root(), threads, limit);
        EXPECT_EQ(low.status, 0) << scanner.program << ", " << threads << " threads, limit " << limit;
        EXPECT_EQ(low.err, "") << scanner.program << ", " << threads << " threads, limit " << limit;
        EXPECT_EQ(first_difference(steady_lines(low.out), steady_lines(full.out)), "")
            << scanner.program << ", " << threads << " threads, limit " << limit;
      }
    }
  }
}

TEST(ScannerOpenFiles, ChainsTwoHundredDeepWithSideBranchesLoseNothingUnderLowLimits) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "tree");
  // The branches beside each chain sort after it, before it, or both, and
  // some have subdirectories of their own, so that most levels stay open
  // while the walk is below them.
  const DeepTree tree(tmp.path() / "tree", {{"a", 200, {"b", "b/x", "b/y"}, ""},
                                            {"Deep", 200, {"Abc", "zz/q"}, "f.txt"},
                                            {"m", 200, {"n/o/p"}, ""},
                                            {"w", 200, {"v", "x"}, "w.dat"}});
  ASSERT_EQ(tree.directories(), 1 + 200 * (4 + 4 + 4 + 3));
  expect_same_listing_under_limits(tree, {64, 100});
}

TEST(ScannerOpenFiles, AChainDeeperThanAPathCanNameLosesNothingUnderLowLimits) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "tree");
  // 1,100 levels of two subdirectories: a path of more than 6,000 bytes.
  const DeepTree tree(tmp.path() / "tree", {{"level", 1100, {"side"}, ""}});
  ASSERT_EQ(tree.directories(), 2201u);
  expect_same_listing_under_limits(tree, {64, 100, 1024});
}

}  // namespace
}  // namespace pk::test
