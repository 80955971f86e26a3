// The tests' FUSE file system: the tree it is given, directories that do
// not answer until answered or interrupted, and its end, which lets every
// waiting caller go and leaves no mount behind.

#include "support/stalling_fs.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace pk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kGuard = 10s;  // a hang guard, far beyond any answer

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

bool is_mount_point(const fs::path& dir) {
  struct stat here {};
  struct stat above {};
  return ::stat(dir.c_str(), &here) == 0 && ::stat(dir.parent_path().c_str(), &above) == 0 &&
         here.st_dev != above.st_dev;
}

// A call into the file system on a thread of its own, which gives the
// errno it ended with (0 when none).
class Caller {
 public:
  explicit Caller(std::function<int()> call)
      : result_(std::async(std::launch::async, [this, call = std::move(call)] {
          thread_.store(pthread_self());
          return call();
        })) {}
  bool done_within(std::chrono::milliseconds time) { return result_.wait_for(time) == std::future_status::ready; }
  int error() { return result_.get(); }
  // The thread, once the call has begun.
  pthread_t thread() const { return thread_.load(); }

 private:
  std::atomic<pthread_t> thread_{};
  std::future<int> result_;
};

int open_error(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int error = fd < 0 ? errno : 0;
  if (fd >= 0) ::close(fd);
  return error;
}

int listing_error(const fs::path& dir) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
  }
  return error.value();
}

extern "C" void on_test_signal(int) {}

// SIGUSR1 with a handler that does nothing and no SA_RESTART, so that a
// call it interrupts fails with EINTR.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = on_test_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &before_);
  }
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &before_, nullptr); }

 private:
  struct sigaction before_ {};
};

class StallingFsTest : public ::testing::Test {
 protected:
  // Mounts the tree at where_; false where FUSE cannot be mounted, which the
  // test itself must skip on (a skip in here would not end it).
  bool mount(const StallingFsOptions& options) {
    fs::create_directory(where_);
    fs_.emplace(where_, options);
    return fs_->mounted();
  }
  std::string unmountable() const { return "FUSE cannot be mounted here: " + fs_->error(); }

  TempDir tmp_;
  fs::path where_ = tmp_.path() / "mnt";
  std::optional<StallingFs> fs_;
};

TEST_F(StallingFsTest, HoldsTheTreeItIsGiven) {
  if (!mount({.dirs = {"a/b", "c"}, .files = {"a/f.txt"}})) GTEST_SKIP() << unmountable();
  EXPECT_TRUE(is_mount_point(where_));
  EXPECT_EQ(names_in(where_), (std::set<std::string>{"a", "c"}));
  EXPECT_EQ(names_in(where_ / "a"), (std::set<std::string>{"b", "f.txt"}));
  EXPECT_TRUE(fs::is_directory(where_ / "a" / "b"));
  EXPECT_TRUE(fs::is_regular_file(where_ / "a" / "f.txt"));
  EXPECT_FALSE(fs::exists(where_ / "d"));
}

TEST_F(StallingFsTest, ADirectoryThatDoesNotAnswerWaitsUntilAnswered) {
  if (!mount({.dirs = {"stuck/inner", "other"}, .hanging = {"stuck"}})) GTEST_SKIP() << unmountable();
  Caller opener([&] { return open_error(where_ / "stuck"); });
  ASSERT_TRUE(fs_->wait_until_waiting("stuck", kGuard));
  EXPECT_FALSE(opener.done_within(50ms));
  EXPECT_EQ(names_in(where_ / "other"), std::set<std::string>{});  // the rest answers
  fs_->answer("stuck");
  ASSERT_TRUE(opener.done_within(kGuard));
  EXPECT_EQ(opener.error(), 0);
  EXPECT_EQ(names_in(where_ / "stuck"), std::set<std::string>{"inner"});
}

TEST_F(StallingFsTest, ASignalToTheCallerInterruptsAWaitingRequest) {
  struct Case {
    const char* dir;
    bool hanging;  // or else slow
  };
  for (const Case c : {Case{"stuck", true}, Case{"slow", false}}) {
    SCOPED_TRACE(c.dir);
    StallingFsOptions options{.dirs = {std::string(c.dir) + "/inner"}};
    if (c.hanging)
      options.hanging = {c.dir};
    else
      options.slow = {{c.dir, 60000}};
    TempDir tmp;
    const fs::path where = tmp.path() / "mnt";
    fs::create_directory(where);
    StallingFs stalling(where, options);
    if (!stalling.mounted()) GTEST_SKIP() << "FUSE cannot be mounted here: " << stalling.error();
    const InterruptingSignal signal;
    // A listing: the slow directory waits in its readdir.
    Caller lister([&] { return listing_error(where / c.dir); });
    ASSERT_TRUE(stalling.wait_until_waiting(c.dir, kGuard));
    ::pthread_kill(lister.thread(), SIGUSR1);
    EXPECT_TRUE(stalling.wait_until_interrupted(c.dir, kGuard));
    ASSERT_TRUE(lister.done_within(kGuard));
    EXPECT_EQ(lister.error(), EINTR);
  }
}

TEST_F(StallingFsTest, AFrozenDirectoryKeepsEvenAKilledCallerUntilItsEnd) {
  if (!mount({.dirs = {"dead/inner"}, .frozen = {"dead"}})) GTEST_SKIP() << unmountable();
  const pid_t child = ::fork();
  if (child == 0) {
    // Without the test's descriptors: the file system's input among them
    // would keep it from ending.
    ::close_range(3, ~0u, 0);
    listing_error(where_ / "dead");
    ::_exit(0);
  }
  ASSERT_TRUE(fs_->wait_until_waiting("dead", kGuard));
  ::kill(child, SIGKILL);
  EXPECT_TRUE(fs_->wait_until_ignored("dead", kGuard));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the kernel let a killed caller go";
  fs_.reset();
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(StallingFsTest, ItsEndLetsWaitingCallersGoAndLeavesNoMount) {
  if (!mount({.dirs = {"stuck/inner"}, .hanging = {"stuck"}})) GTEST_SKIP() << unmountable();
  Caller opener([&] { return open_error(where_ / "stuck"); });
  ASSERT_TRUE(fs_->wait_until_waiting("stuck", kGuard));
  fs_.reset();
  ASSERT_TRUE(opener.done_within(kGuard));
  EXPECT_NE(opener.error(), 0);
  EXPECT_FALSE(is_mount_point(where_));
  EXPECT_TRUE(names_in(where_).empty());
}

}  // namespace
}  // namespace pk::test
