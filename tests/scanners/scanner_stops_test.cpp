// LD.EXE and CHKDSK.EXE /V stop, all threads at once, on a signal or when
// their listing cannot be written, with the status they always had then;
// a signal ends them even while a directory does not answer.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/stalling_fs.h"
#include "support/temp_dir.h"
#include "support/tiny_disk.h"

namespace pk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kLd = std::string(PK_BUILD_DIR) + "/LD.EXE";
const std::string kChkdsk = std::string(PK_BUILD_DIR) + "/CHKDSK.EXE";

struct Start {
  std::string out_file{};  // standard output goes there; into a pipe when empty
  std::string threads = "8";
  bool ending_signals_blocked = false;  // SIGTERM, SIGHUP and SIGINT blocked at the start
};

// A scanner running on drive D: of the tree, its standard output and error
// in pipes (or standard output in a file), with SIGPIPE and SIGTERM at
// their defaults unless told otherwise.
class Scanner {
 public:
  Scanner(const std::string& program, const fs::path& tree, const Start& start = {}) {
    const std::string& out_file = start.out_file;
    if (::pipe2(out_, O_CLOEXEC) != 0 || ::pipe2(err_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_file.empty())
      posix_spawn_file_actions_adddup2(&actions, out_[1], STDOUT_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, err_[1], STDERR_FILENO);
    const std::string drives = "DOSDRIVES=D=" + tree.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("/v"), nullptr};
    const std::string thread_count = "SCANNER_THREADS=" + start.threads;
    std::vector<char*> envp{const_cast<char*>(drives.c_str()), const_cast<char*>("DOSCD=D:\\"),
                            const_cast<char*>(thread_count.c_str()), nullptr};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (start.ending_signals_blocked) {
      sigset_t ending;
      sigemptyset(&ending);
      for (const int sig : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&ending, sig);
      posix_spawnattr_setsigmask(&attributes, &ending);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    if (::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0)
      throw std::runtime_error("spawn " + program);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_[1]);
    ::close(err_[1]);
  }
  ~Scanner() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    close_output();
    ::close(err_[0]);
  }

  // Waits until the scanner has begun to write. As nobody reads the pipe,
  // it cannot write its whole listing, far larger than a pipe holds.
  bool wait_until_writing() {
    for (int tries = 0; tries < 1000; ++tries) {
      int waiting = 0;
      if (::ioctl(out_[0], FIONREAD, &waiting) == 0 && waiting > 0) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  std::string read_some() {
    char buffer[4096];
    const ssize_t got = ::read(out_[0], buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }
  void close_output() {
    if (out_[0] >= 0) ::close(out_[0]);
    out_[0] = -1;
  }
  void signal(int number) { ::kill(pid_, number); }

  // The wait status once it ends; it must end within the time given.
  int wait_status(std::chrono::milliseconds time = 10s) {
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + time;
    do {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(2ms);
    } while (std::chrono::steady_clock::now() < until);
    ADD_FAILURE() << "the scanner did not end";
    return -1;
  }
  std::string errors() {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(err_[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    return text;
  }

 private:
  pid_t pid_ = -1;
  int out_[2] = {-1, -1};
  int err_[2] = {-1, -1};
};

class ScannerStops : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempDir;
    for (int i = 0; i < 100; ++i)
      for (int j = 0; j < 100; ++j) fs::create_directories(tree_->path() / ("Top" + std::to_string(i)) / ("leaf" + std::to_string(j)));
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static const fs::path& tree() { return tree_->path(); }

  static TempDir* tree_;
};

TempDir* ScannerStops::tree_ = nullptr;

TEST_F(ScannerStops, ASignalEndsTheScannerWhileItWaitsToWrite) {
  for (const auto& program : {kLd, kChkdsk}) {
    Scanner scanner(program, tree());
    ASSERT_TRUE(scanner.wait_until_writing()) << program;
    std::this_thread::sleep_for(50ms);  // its threads are reading ahead, or wait
    scanner.signal(SIGTERM);
    const int status = scanner.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << program << ": " << status;
  }
}

TEST_F(ScannerStops, AClosedPipeEndsTheScannerAsItEndsAnyProgram) {
  for (const auto& program : {kLd, kChkdsk}) {
    Scanner scanner(program, tree());
    EXPECT_FALSE(scanner.read_some().empty());
    scanner.close_output();
    const int status = scanner.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << program << ": " << status;
  }
}

TEST_F(ScannerStops, AClosedPipeWithSigpipeIgnoredIsReportedWithStatusOne) {
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);  // the scanner inherits it
  for (const auto& program : {kLd, kChkdsk}) {
    Scanner scanner(program, tree());
    EXPECT_FALSE(scanner.read_some().empty());
    scanner.close_output();
    const int status = scanner.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << program << ": " << status;
    EXPECT_NE(scanner.errors().find("cannot write the listing"), std::string::npos) << program;
  }
  std::signal(SIGPIPE, old_handler);
}

TEST_F(ScannerStops, AFullDiskMidWalkIsReportedAndKeepsWhatWasWritten) {
  TempDir tmp;
  const fs::path small = tmp.path() / "small";
  fs::create_directories(small);
  const TinyDisk disk(small, "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "mounting needs privileges";
  for (const auto& program : {kLd, kChkdsk}) {
    const fs::path listing = small / "temp.fil";
    Scanner scanner(program, tree(), {.out_file = listing.string()});
    const int status = scanner.wait_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << program << ": " << status;
    EXPECT_NE(scanner.errors().find("No space left"), std::string::npos) << program;
    const std::string written = read_host_file(listing);
    fs::remove(listing);
    // What reached the disk is the listing's start, in order.
    Scanner whole(program, tree(), {.out_file = (tmp.path() / "whole").string()});
    EXPECT_TRUE(WIFEXITED(whole.wait_status()));
    const std::string complete = read_host_file(tmp.path() / "whole");
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), complete.size());
    EXPECT_EQ(complete.substr(0, written.size()), written) << program;
  }
}

// A drive on the tests' own FUSE file system, among whose directories one
// never answers ("stuck") and one may answer each readdir half a minute late
// ("slow"); the scanners reach "slow" first.
StallingFsOptions stalling_drive() {
  return {.dirs = {"a/x", "b/y", "slow/inner", "stuck/inner", "z/last"},
          .files = {"a/f.txt", "slow/g.txt"},
          .hanging = {"stuck"}};
}

TEST(StalledScanner, ASignalWhileADirectoryDoesNotAnswerEndsTheScannerAtOnce) {
  struct Case {
    const char* stalled;  // the directory where the walk waits
    const char* program;
    const char* threads;
    int signal;
    bool blocked;  // by the program that started the scanner
  };
  std::vector<Case> cases;
  for (const char* stalled : {"stuck", "slow"})
    for (const std::string* program : {&kLd, &kChkdsk})
      for (const char* threads : {"1", "8"})
        for (const int signal : {SIGTERM, SIGINT})
          for (const bool blocked : {false, true}) cases.push_back({stalled, program->c_str(), threads, signal, blocked});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " in " + c.stalled + ", " + c.threads + " threads, signal " +
                 std::to_string(c.signal) + (c.blocked ? ", started with it blocked" : ""));
    TempDir tmp;
    const fs::path drive = tmp.path() / "drive";
    fs::create_directory(drive);
    StallingFsOptions options = stalling_drive();
    // Given at the mount, so that the scanner cannot reach it first.
    if (std::string(c.stalled) == "slow") options.slow = {{"slow", 30000}};
    StallingFs stalling(drive, options);
    if (!stalling.mounted()) GTEST_SKIP() << "FUSE cannot be mounted here: " << stalling.error();
    Scanner scanner(c.program, drive, {.threads = c.threads, .ending_signals_blocked = c.blocked});
    ASSERT_TRUE(stalling.wait_until_waiting(c.stalled, 10s));
    scanner.signal(c.signal);
    // A hang guard: the kernel lets the waiting thread go at once.
    const int status = scanner.wait_status(1s);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_TRUE(stalling.wait_until_interrupted(c.stalled, 10s));
  }
}

// On a drive whose server has gone, a waiting thread stays in the kernel
// even when killed: the signal stops the writing at once, and the scanner
// ends as soon as the drive lets that thread go.
TEST(StalledScanner, ASignalStopsTheListingAtOnceAndTheScannerEndsWhenTheKernelLetsItGo) {
  for (const std::string* program : {&kLd, &kChkdsk}) {
    for (const char* threads : {"1", "8"}) {
      SCOPED_TRACE(*program + ", " + threads + " threads");
      TempDir tmp;
      const fs::path drive = tmp.path() / "drive";
      fs::create_directory(drive);
      StallingFsOptions options = stalling_drive();
      options.frozen = {"stuck"};
      options.hanging.clear();
      StallingFs stalling(drive, options);
      if (!stalling.mounted()) GTEST_SKIP() << "FUSE cannot be mounted here: " << stalling.error();
      const fs::path listing = tmp.path() / "listing";
      Scanner scanner(*program, drive, {.out_file = listing.string(), .threads = threads});
      ASSERT_TRUE(stalling.wait_until_waiting("stuck", 10s));
      scanner.signal(SIGTERM);
      EXPECT_TRUE(stalling.wait_until_ignored("stuck", 10s));
      const auto written = fs::file_size(listing);
      stalling.answer("stuck");
      const int status = scanner.wait_status(1s);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
      EXPECT_EQ(fs::file_size(listing), written) << "written after the signal";
    }
  }
}

}  // namespace
}  // namespace pk::test
