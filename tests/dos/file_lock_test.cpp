// The update lock's file lock: one holder at a time, without waiting, and
// nothing in the lock file's place that could make it wait or follow a link.

#include "dos/file_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "dos/error.h"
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
