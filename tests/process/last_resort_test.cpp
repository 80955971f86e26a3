// The last way out ends the noted program (here its process group) and
// removes the noted scratch file, whichever unplanned end it meets; once
// the notes are gone it touches neither. Each case ends a child of its own
// (a death test); the program is a sleeper in a group of its own.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>

#include "process/last_resort.h"
#include "support/temp_dir.h"

namespace pk::process {
namespace {

namespace fs = std::filesystem;

// A sleeper that leads a process group of its own; its process id, which
// is the group's.
pid_t start_sleeping_group() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  return pid;
}

// True when the sleeper has ended, by a deadline; it is waited for.
bool ends(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid, nullptr, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

enum class End { kSegv, kAbort, kTerminate };

struct Case {
  const char* what;
  End end;
  bool notes_kept;  // false: the notes are gone before the end
};

[[noreturn]] void crash(End end) {
  switch (end) {
    case End::kSegv:
      ::raise(SIGSEGV);
      break;
    case End::kAbort:
      std::abort();
    case End::kTerminate:
      std::terminate();
  }
  ::_exit(99);
}

TEST(LastResort, EndsTheNotedProgramsGroupAndRemovesTheNotedScratchFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const Case cases[] = {
      {"SIGSEGV", End::kSegv, true},
      {"abort", End::kAbort, true},
      {"terminate", End::kTerminate, true},
      {"SIGSEGV after the notes", End::kSegv, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path listing = dir.path() / "temp.fil";
    test::write_host_file(listing, "C:\\PARTIAL\r\n");
    // Started here, so that the test is its parent and can wait for it.
    const pid_t group = start_sleeping_group();
    const auto dies = [&] {
      install_last_resort("test");
      if (c.notes_kept) {
        const RunningChildNoted child(-group);
        const ScratchFileNoted scratch(dir.str(), "temp.fil");
        crash(c.end);
      }
      {
        const RunningChildNoted child(-group);
        const ScratchFileNoted scratch(dir.str(), "temp.fil");
      }
      crash(c.end);
    };
    if (c.end == End::kTerminate) {
      EXPECT_EXIT(dies(), ::testing::ExitedWithCode(1), "");
    } else {
      EXPECT_EXIT(dies(), ::testing::KilledBySignal(c.end == End::kSegv ? SIGSEGV : SIGABRT), "");
    }
    if (c.notes_kept) {
      EXPECT_TRUE(ends(group)) << "the program goes on";
      EXPECT_FALSE(fs::exists(listing));
    } else {
      EXPECT_EQ(::waitpid(group, nullptr, WNOHANG), 0) << "a program no longer noted was ended";
      EXPECT_TRUE(fs::exists(listing));
      ::kill(-group, SIGKILL);
      ::waitpid(group, nullptr, 0);
    }
  }
}

// Several scratch files noted at once (the listing, and the new GO.BAT and
// its index written beside the scan) all go; one whose note is gone stays.
TEST(LastResort, RemovesEveryScratchFileNotedAtOnce) {
  test::TempDir dir;
  const char* const names[] = {"temp.fil", ".GO.BAT.partial", ".GO.IDX.partial", "kept"};
  for (const char* name : names) test::write_host_file(dir.path() / name, "x");
  const auto dies = [&] {
    install_last_resort("test");
    const ScratchFileNoted first(dir.str(), names[0]);
    const ScratchFileNoted second(dir.str(), names[1]);
    { const ScratchFileNoted gone(dir.str(), names[3]); }
    const ScratchFileNoted third(dir.str(), names[2]);
    crash(End::kSegv);
  };
  EXPECT_EXIT(dies(), ::testing::KilledBySignal(SIGSEGV), "");
  for (const char* name : {names[0], names[1], names[2]}) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  EXPECT_TRUE(fs::exists(dir.path() / names[3]));
}

}  // namespace
}  // namespace pk::process
