// The walk on many threads writes the same bytes as on one, in pre-order
// with each directory's children sorted, and stops when its output fails.

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scanners/deep_tree.h"
#include "scanners/dos_names.h"
#include "scanners/output.h"
#include "scanners/tree_walk.h"
#include "support/temp_dir.h"

namespace pk::scan {
namespace {

namespace fs = std::filesystem;

// As CHKDSK /V lists: the directory, then its files.
class ListingFormatter : public TreeFormatter {
 public:
  void directory(std::string& text, std::string_view dos_path) const override {
    text += "Directory ";
    text += dos_path;
    text += "\r\n";
  }
  void file(std::string& text, std::string_view dos_path) const override {
    text += dos_path;
    text += "\r\n";
  }
};

// Runs a function on a thread of its own whose effective capabilities lack
// the override of permission bits (the walk's threads inherit that), so that
// a directory of mode 000 is unreadable even when the tests run as root.
// False when the capabilities cannot be dropped.
bool on_thread_bound_by_permissions(const std::function<void()>& work) {
  bool dropped = false;
  std::thread thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      data[cap / 32].effective &= ~(1u << (cap % 32));
    if (::syscall(SYS_capset, &header, data) != 0) return;
    dropped = true;
    work();
  });
  thread.join();
  return dropped;
}

// Runs a function on a thread of its own on which, and on every thread it
// starts, the system refuses a table of descriptors of one's own, as a
// filter of system calls may. False when the refusal cannot be set up, or
// does not hold.
bool on_thread_that_shares_its_table(const std::function<void()>& work) {
  bool refused = false;
  std::thread thread([&] {
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
      return;
    std::thread([&refused] { refused = ::unshare(CLONE_FILES) != 0 && errno == EPERM; }).join();
    if (refused) work();
  });
  thread.join();
  return refused;
}

struct Walked {
  std::string text;
  WalkTotals totals;
};

// The walk of root as drive D:, its output in a file.
Walked walk(const fs::path& root, unsigned threads, const TreeFormatter& formatter = ListingFormatter()) {
  test::TempDir out_dir;
  const std::string out_file = out_dir.str() + "/out";
  const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int out_fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(root_fd, 0);
  EXPECT_GE(out_fd, 0);
  Walked walked;
  {
    Output out(out_fd);
    const WalkOptions options{.files = true, .sizes = false, .threads = threads};
    walked.totals = walk_drive(root_fd, 'D', options, formatter, out);
    EXPECT_TRUE(out.flush());
  }
  ::close(out_fd);
  ::close(root_fd);
  walked.text = test::read_host_file(out_file);
  return walked;
}

// The same listing found plainly, recursively, for comparison. Directories
// that cannot be read are listed without their contents.
void list_plainly(const fs::path& dir, const std::string& dos_path, std::string& text) {
  text += "Directory " + dos_path + "\r\n";
  std::vector<std::pair<std::string, fs::path>> dirs;
  std::vector<std::string> files;
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) return;
  for (const auto& entry : it) {
    if (entry.is_symlink()) continue;
    const auto name = listable_name(entry.path().filename().string());
    if (!name) continue;
    if (entry.is_directory()) {
      if (!takes_over_a_label(*name)) dirs.emplace_back(*name, entry.path());
    } else if (entry.is_regular_file()) {
      files.push_back(*name);
    }
  }
  const auto sep = dos_path.ends_with('\\') ? dos_path : dos_path + "\\";
  std::sort(files.begin(), files.end(), dos_name_less);
  for (const auto& file : files) text += sep + file + "\r\n";
  std::sort(dirs.begin(), dirs.end(), [](const auto& a, const auto& b) { return dos_name_less(a.first, b.first); });
  for (const auto& [name, path] : dirs) list_plainly(path, sep + name, text);
}

void make_dir(const fs::path& path) { fs::create_directories(path); }

// A tree made to catch ordering faults: names whose order depends on letter
// case and byte values, a wide directory made in reverse order, a deep
// chain, a subtree larger than the walk's budget for reading ahead, files,
// names passed over and a symbolic link.
void make_ordering_tree(const fs::path& root) {
  for (const char* name : {"b", "A", "a", "B", "_u", "Z", "aa", "a a", "a.b", "[x]", "~t",
                           "M\xC3\xBCller", "a,b", "END", " end", "100%", ":colon"})
    make_dir(root / name / "inner");
  for (int i = 299; i >= 0; --i) {
    const std::string name = (i % 2 ? "w" : "W") + std::to_string(1000 + i);
    make_dir(root / "wide" / name);
    if (i % 3 == 0) test::write_host_file(root / "wide" / name / "file.txt", "x");
    if (i % 10 == 0) make_dir(root / "wide" / name / "Sub" / "sub");
  }
  fs::path deep = root / "deep";
  for (int level = 0; level < 150; ++level) deep /= (level % 2 ? "d" : "D");
  make_dir(deep);
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 80; ++j) make_dir(root / "big" / ("t" + std::to_string(i)) / ("u" + std::to_string(j)));
  for (const char* file : {"b.txt", "A.TXT", "a.txt", "bad,name", "~1"}) test::write_host_file(root / file, "f");
  fs::create_directory_symlink("wide", root / "link");
}

class OrderedWalk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new test::TempDir;
    make_ordering_tree(tree_->path());
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static const fs::path& root() { return tree_->path(); }

  static test::TempDir* tree_;
};

test::TempDir* OrderedWalk::tree_ = nullptr;

const unsigned kThreadCounts[] = {2, 3, 4, 8, 16, 64};

TEST_F(OrderedWalk, OneThreadWalksInPreOrderWithSortedChildren) {
  std::string expected;
  list_plainly(root(), "D:\\", expected);
  const Walked one = walk(root(), 1);
  EXPECT_EQ(one.text, expected);
  // At the top: two directories whose names cannot be carried, three that
  // would take over labels of GO.BAT, and a file with a comma.
  EXPECT_EQ(one.totals.passed_over, 6u);
  EXPECT_NE(one.text.find("Directory D:\\a a\\inner\r\nDirectory D:\\a.b\r\n"
                          "Directory D:\\a.b\\inner\r\nDirectory D:\\aa\r\n"),
            std::string::npos);
}

TEST_F(OrderedWalk, ManyThreadsWriteTheSameBytesAsOne) {
  const Walked one = walk(root(), 1);
  for (const unsigned threads : kThreadCounts) {
    for (int round = 0; round < 3; ++round) {
      const Walked many = walk(root(), threads);
      ASSERT_EQ(many.text, one.text) << threads << " threads, round " << round;
      EXPECT_EQ(many.totals.directories, one.totals.directories);
      EXPECT_EQ(many.totals.files, one.totals.files);
      EXPECT_EQ(many.totals.passed_over, one.totals.passed_over);
    }
  }
}

// Every directory below root has three subdirectories, six levels down.
void make_bushy_tree(const fs::path& root) {
  std::vector<fs::path> level{root};
  for (int depth = 0; depth < 6; ++depth) {
    std::vector<fs::path> below;
    for (const fs::path& dir : level)
      for (const char* name : {"c", "A", "b"}) below.push_back(dir / name);
    for (const fs::path& dir : below) make_dir(dir);
    level = std::move(below);
  }
}

// Every directory of a bushy tree has subdirectories, so the threads list,
// take from and use up the queue's entries all the time, each racing the
// others and the writer: run after run, the same bytes as one thread.
TEST(BushyWalk, ThreadsRacingOverTheQueueWriteTheSameBytesRunAfterRun) {
  test::TempDir tree;
  make_bushy_tree(tree.path());
  std::string expected;
  list_plainly(tree.path(), "D:\\", expected);
  for (int round = 0; round < 40; ++round) {
    const unsigned threads = round % 2 ? 64u : 5u;
    ASSERT_EQ(walk(tree.path(), threads).text, expected) << threads << " threads, round " << round;
  }
}

TEST_F(OrderedWalk, UnreadableSubtreeIsListedButNotEntered) {
  const fs::path locked = root() / "wide" / "W1100";
  fs::permissions(locked, fs::perms::none);
  std::string expected;
  std::vector<Walked> runs;
  const bool bound = on_thread_bound_by_permissions([&] {
    list_plainly(root(), "D:\\", expected);
    for (const unsigned threads : {1u, 2u, 8u, 16u}) runs.push_back(walk(root(), threads));
  });
  fs::permissions(locked, fs::perms::owner_all);
  if (!bound) GTEST_SKIP() << "cannot drop the capabilities that override permissions";
  ASSERT_NE(expected.find("Directory D:\\wide\\W1100\r\nDirectory D:\\wide\\w1101\r\n"), std::string::npos);
  EXPECT_EQ(expected.find("W1100\\"), std::string::npos);
  for (const Walked& run : runs) EXPECT_EQ(run.text, expected);
}

// Removes a small subtree the first time it formats a given directory.
class RemovingFormatter : public ListingFormatter {
 public:
  RemovingFormatter(std::string trigger, fs::path victim)
      : trigger_(std::move(trigger)), victim_(std::move(victim)) {}
  void directory(std::string& text, std::string_view dos_path) const override {
    if (dos_path == trigger_ && !done_.exchange(true)) fs::remove_all(victim_);
    ListingFormatter::directory(text, dos_path);
  }

 private:
  std::string trigger_;
  fs::path victim_;
  mutable std::atomic<bool> done_{false};
};

std::string without_lines(std::string text, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    const auto at = text.find(line);
    if (at != std::string::npos) text.erase(at, line.size());
  }
  return text;
}

TEST(VanishingWalk, ADirectoryRemovedWhileTheWalkRunsLeavesAConsistentListing) {
  for (const unsigned threads : {1u, 2u, 8u, 16u}) {
    test::TempDir tmp;
    for (int i = 0; i < 40; ++i)
      for (int j = 0; j < 40; ++j) make_dir(tmp.path() / ("p" + std::to_string(100 + i)) / ("q" + std::to_string(j)));
    make_dir(tmp.path() / "p120" / "gone" / "inner");
    std::string before;
    list_plainly(tmp.path(), "D:\\", before);
    const std::string gone = "Directory D:\\p120\\gone\r\n";
    const std::string inner = "Directory D:\\p120\\gone\\inner\r\n";
    // The walk may have read the directories before, between or after the
    // two removals.
    const std::vector<std::string> allowed = {before, without_lines(before, {inner}),
                                              without_lines(before, {gone, inner})};
    const RemovingFormatter formatter("D:\\p101\\q5", tmp.path() / "p120" / "gone");
    const Walked walked = walk(tmp.path(), threads, formatter);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), walked.text), allowed.end())
        << threads << " threads";
    EXPECT_FALSE(fs::exists(tmp.path() / "p120" / "gone"));
  }
}

TEST(FailingWalk, StopsSoonAfterItsOutputFails) {
  test::TempDir tmp;
  constexpr int kTops = 150;
  constexpr int kLeaves = 100;
  for (int i = 0; i < kTops; ++i)
    for (int j = 0; j < kLeaves; ++j) make_dir(tmp.path() / ("top" + std::to_string(i)) / ("leaf" + std::to_string(j)));
  const std::uint64_t all = 1 + kTops * (1 + kLeaves);
  // The reader of a pipe goes away; with SIGPIPE ignored each write fails.
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  for (const unsigned threads : {1u, 4u, 16u}) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ::close(pipe_fds[0]);
    const int root_fd = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Output out(pipe_fds[1]);
    const WalkTotals totals =
        walk_drive(root_fd, 'D', WalkOptions{.threads = threads}, ListingFormatter(), out);
    EXPECT_EQ(out.error(), EPIPE);
    // One buffer of output is about 3,000 directories; the threads may have
    // read some thousands ahead, but not the whole tree.
    EXPECT_LT(totals.directories, all / 2) << threads << " threads";
    ::close(root_fd);
    ::close(pipe_fds[1]);
  }
  std::signal(SIGPIPE, old_handler);
}

// While one lives, this process may open at most n files (its soft limit).
class OpenFilesLimit {
 public:
  explicit OpenFilesLimit(rlim_t n) {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    struct rlimit low = before_;
    low.rlim_cur = std::min(n, before_.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~OpenFilesLimit() { ::setrlimit(RLIMIT_NOFILE, &before_); }
  OpenFilesLimit(const OpenFilesLimit&) = delete;
  OpenFilesLimit& operator=(const OpenFilesLimit&) = delete;

 private:
  struct rlimit before_ {};
};

std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(DeepWalk, LowLimitsOfOpenFilesLoseNoDirectoryAtAnyDepth) {
  test::TempDir tmp;
  fs::create_directory(tmp.path() / "tree");
  // Deeper than a path can name, and every level's directories open until
  // the walk comes back up to open the branch beside it.
  const test::DeepTree tree(tmp.path() / "tree",
                            {{"level", 1100, {"side", "side/x"}, "f"}, {"a", 200, {"b", "b/c"}, ""}});
  const std::string expected = text_of(test::chkdsk_lines(tree.model()));
  for (const rlim_t limit : {64, 100}) {
    for (const unsigned threads : {1u, 2u, 8u, 64u}) {
      Walked walked;
      {
        const OpenFilesLimit low(limit);
        walked = walk(tree.root(), threads);
      }
      // Compared whole, but not printed: the lines run to 6,000 bytes.
      EXPECT_TRUE(walked.text == expected) << threads << " threads, limit " << limit << ": "
                                           << walked.totals.directories << " directories";
      EXPECT_EQ(walked.totals.directories, tree.directories()) << threads << " threads, limit " << limit;
    }
  }
}

// The threads read subdirectories of directories that other threads read,
// and so open those again, while each keeps few open under a low limit:
// run after run, the same bytes as one thread.
TEST(BushyWalk, ThreadsOpeningEachOthersDirectoriesUnderALowLimitWriteTheSameBytes) {
  test::TempDir tree;
  make_bushy_tree(tree.path());
  std::string expected;
  list_plainly(tree.path(), "D:\\", expected);
  const OpenFilesLimit low(64);
  for (int round = 0; round < 20; ++round) {
    const unsigned threads = round % 2 ? 64u : 5u;
    ASSERT_EQ(walk(tree.path(), threads).text, expected) << threads << " threads, round " << round;
  }
}

// Where each thread cannot have a table of descriptors of its own, the
// threads share one limit of open files between them.
TEST(DeepWalk, ThreadsSharingOneTableUnderLowLimitsLoseNoDirectory) {
  test::TempDir tmp;
  fs::create_directory(tmp.path() / "tree");
  const test::DeepTree tree(tmp.path() / "tree", {{"a", 200, {"b", "b/c"}, ""}, {"e", 120, {"f"}, "g"}});
  const std::string expected = text_of(test::chkdsk_lines(tree.model()));
  const bool refused = on_thread_that_shares_its_table([&] {
    for (const rlim_t limit : {64, 100}) {
      for (const unsigned threads : {2u, 8u, 64u}) {
        Walked walked;
        {
          const OpenFilesLimit low(limit);
          walked = walk(tree.root(), threads);
        }
        EXPECT_TRUE(walked.text == expected) << threads << " threads, limit " << limit << ": "
                                             << walked.totals.directories << " directories";
      }
    }
  });
  if (!refused) GTEST_SKIP() << "a filter of system calls cannot be set here";
}

// Puts another directory in the place of one the walk has gone through,
// the first time it formats a directory at least depth levels deep.
class SwappingFormatter : public ListingFormatter {
 public:
  SwappingFormatter(std::size_t depth, fs::path target, fs::path aside)
      : depth_(depth), target_(std::move(target)), aside_(std::move(aside)) {}
  void directory(std::string& text, std::string_view dos_path) const override {
    if (static_cast<std::size_t>(std::count(dos_path.begin(), dos_path.end(), '\\')) >= depth_ &&
        !done_.exchange(true)) {
      fs::rename(target_, aside_);
      fs::create_directories(target_ / "side" / "impostor");
    }
    ListingFormatter::directory(text, dos_path);
  }

 private:
  std::size_t depth_;
  fs::path target_;
  fs::path aside_;
  mutable std::atomic<bool> done_{false};
};

TEST(DeepWalk, ADirectoryReachedAgainIsTheOneItWasOrIsNotEntered) {
  test::TempDir tmp;
  fs::create_directory(tmp.path() / "tree");
  const test::DeepTree tree(tmp.path() / "tree", {{"level", 300, {"side", "side/x"}, ""}});
  // By the time the walk is 300 levels down, the top levels are closed for
  // want of descriptors; the first one is then swapped for an impostor.
  const SwappingFormatter swapping(300, tree.root() / "level", tree.root() / "aside");
  Walked walked;
  {
    const OpenFilesLimit low(64);
    walked = walk(tree.root(), 1, swapping);
  }
  EXPECT_EQ(walked.text.find("impostor"), std::string::npos);
  EXPECT_NE(walked.text.find("\r\nDirectory D:\\level\\side\r\n"), std::string::npos);
  EXPECT_EQ(walked.text.find("Directory D:\\level\\side\\x\r\n"), std::string::npos);
  // Deep down, where the directories were still open, nothing is lost.
  std::string deep = "Directory D:";
  for (int level = 0; level < 299; ++level) deep += "\\level";
  EXPECT_NE(walked.text.find(deep + "\\side\\x\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pk::scan
