// The update lock's file lock: one holder at a time, without waiting, and
// nothing in the lock file's place that could make it wait or follow a link.

#include "shell/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "dos/error.h"
#include "process/signals.h"
#include "support/temp_dir.h"

namespace pk::dos {
namespace {

namespace fs = std::filesystem;

struct LockFixture : ::testing::Test {
  test::TempDir root;
  Dos dos{DriveTable::parse("C=" + root.str())};
};

TEST_F(LockFixture, OneHolderAtATimeAndFreeAgainWhenItGoes) {
  auto first = FileLock::try_take(dos, "C:\\PATHKITE.LCK");
  ASSERT_TRUE(first);
  EXPECT_TRUE(fs::is_regular_file(root.path() / "PATHKITE.LCK"));
  // A second open of the file is another holder, in this process as in another.
  EXPECT_FALSE(FileLock::try_take(dos, "C:\\PATHKITE.LCK"));
  EXPECT_FALSE(FileLock::try_take(dos, "c:\\pathkite.lck")) << "one file whatever the case";
  first.reset();
  EXPECT_TRUE(FileLock::try_take(dos, "C:\\PATHKITE.LCK"));
}

TEST_F(LockFixture, TheLockIsNotHandedToTheProgramsThatAreStarted) {
  auto lock = FileLock::try_take(dos, "C:\\PATHKITE.LCK");
  ASSERT_TRUE(lock);
  // A child that outlives the holder (a scanner left running) must not keep
  // the lock: the descriptor closes on exec.
  int started[2];
  ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", "sleep 5", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The pipe's write end closes with the exec: then the child has only
  // what it inherited across it.
  close(started[1]);
  char byte;
  EXPECT_EQ(read(started[0], &byte, 1), 0);
  close(started[0]);
  lock.reset();
  EXPECT_TRUE(FileLock::try_take(dos, "C:\\PATHKITE.LCK"));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(LockFixture, AnythingButAPlainFileInItsPlaceFailsAtOnce) {
  ASSERT_EQ(mkfifo((root.path() / "FIFO.LCK").c_str(), 0600), 0);
  fs::create_symlink(root.path() / "TARGET", root.path() / "LINK.LCK");
  fs::create_directory(root.path() / "DIR.LCK");
  for (const char* name : {"C:\\FIFO.LCK", "C:\\LINK.LCK", "C:\\DIR.LCK"}) {
    try {
      FileLock::try_take(dos, name);
      ADD_FAILURE() << name << " was taken";
    } catch (const DosError& error) {
      EXPECT_EQ(error.operation(), "locking") << name;
    }
  }
  EXPECT_FALSE(fs::exists(root.path() / "TARGET")) << "the link was followed";
}

TEST_F(LockFixture, EachByteOfTheFileIsALockOfItsOwn) {
  auto whole_run = FileLock::try_take(dos, "C:\\PATHKITE.LCK", 0);
  ASSERT_TRUE(whole_run);
  auto short_use = FileLock::try_take(dos, "C:\\PATHKITE.LCK", 1);
  EXPECT_TRUE(short_use) << "held beside the other byte's holder";
  EXPECT_FALSE(FileLock::try_take(dos, "C:\\PATHKITE.LCK", 0));
  EXPECT_FALSE(FileLock::try_take(dos, "C:\\PATHKITE.LCK", 1));
  short_use.reset();
  EXPECT_TRUE(FileLock::take(dos, "C:\\PATHKITE.LCK", 1)) << "free again, while the other byte is still held";
}

// A waiting take gets the lock once its holder lets it go, and not before.
TEST_F(LockFixture, AWaitingTakeGetsTheLockWhenItsHolderLetsItGo) {
  auto holder = FileLock::try_take(dos, "C:\\PATHKITE.LCK", 1);
  ASSERT_TRUE(holder);
  std::atomic<bool> let_go{false};
  bool taken_after_let_go = false;
  std::unique_ptr<FileLock> waited;
  std::thread waiter([&] {
    waited = FileLock::take(dos, "C:\\PATHKITE.LCK", 1);
    taken_after_let_go = let_go.load();
  });
  // Time for the waiter to begin its wait; it may take longer, and then the
  // take finds the lock free.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  let_go = true;
  holder.reset();
  waiter.join();
  ASSERT_TRUE(waited);
  EXPECT_TRUE(taken_after_let_go);
  EXPECT_FALSE(FileLock::try_take(dos, "C:\\PATHKITE.LCK", 1)) << "the waiter holds it now";
}

// An ending signal, whether it came before the wait or comes during it,
// ends the wait. The handlers change the whole process: each case runs in
// a child.
int wait_ended_by_signal(const fs::path& root, bool signal_first) {
  process::install_termination_handlers();
  Dos dos{DriveTable::parse("C=" + root.string())};
  auto holder = FileLock::try_take(dos, "C:\\PATHKITE.LCK", 1);
  if (!holder) return 2;
  if (signal_first) ::raise(SIGTERM);
  std::thread sender([&] {
    if (signal_first) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(::getpid(), SIGTERM);
  });
  int status = 1;
  try {
    FileLock::take(dos, "C:\\PATHKITE.LCK", 1);
  } catch (const process::Interrupted& interrupted) {
    status = interrupted.signal == SIGTERM ? 0 : 3;
  }
  sender.join();
  return status;
}

TEST_F(LockFixture, AnEndingSignalEndsTheWait) {
  for (const bool signal_first : {true, false}) {
    SCOPED_TRACE(signal_first ? "signal before the wait" : "signal during the wait");
    EXPECT_EXIT(_exit(wait_ended_by_signal(root.path(), signal_first)), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(LockFixture, AMissingDirectoryIsAPathNotFound) {
  try {
    FileLock::try_take(dos, "C:\\NO\\PATHKITE.LCK");
    FAIL() << "taken";
  } catch (const DosError& error) {
    EXPECT_EQ(error.number(), err::kPathNotFound);
  }
}

}  // namespace
}  // namespace pk::dos
