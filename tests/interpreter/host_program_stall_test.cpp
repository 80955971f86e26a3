// A started program whose output file stops growing is given up on within
// the stall limit, without waiting for it; one that writes slowly but
// steadily, or whose output is not watched, runs to its end. One whose
// starter is killed outright ends too.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "dos/dos_fixture.h"
#include "interpreter/host_program.h"
#include "process/signals.h"
#include "support/stalling_fs.h"

namespace pk::test::dosfix {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class ProgramStall : public DosDrives, public ::testing::Test {
 protected:
  void SetUp() override {
    // Writes a line, then waits far beyond any limit here.
    put_script('C', "STOPS.EXE", "echo first; exec sleep 30");
    // Six lines, one every 0.2 s: 1.2 s in all.
    put_script('C', "STEADY.EXE", "for i in 1 2 3 4 5 6; do echo line $i; sleep 0.2; done");
  }
};

TEST_F(ProgramStall, AProgramWhoseOutputStopsGrowingIsGivenUpOnWithinTheLimit) {
  interpreter->set_stall_limit(500ms);
  const auto start = Clock::now();
  EXPECT_THROW(interpreter->run_line("STOPS > OUT.TXT"), dos::ProgramStalled);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 500ms);
  EXPECT_LT(took, 2s);
  EXPECT_EQ(read('C', "OUT.TXT"), "first\n");
}

TEST_F(ProgramStall, AProgramThatKeepsWritingRunsToItsEnd) {
  interpreter->set_stall_limit(500ms);
  EXPECT_TRUE(interpreter->run_line("STEADY > OUT.TXT"));
  EXPECT_EQ(read('C', "OUT.TXT"), "line 1\nline 2\nline 3\nline 4\nline 5\nline 6\n");
}

TEST_F(ProgramStall, WithoutALimitOrARedirectionNothingIsWatched) {
  put_script('C', "PAUSES.EXE", "echo first; sleep 1; echo second");
  EXPECT_TRUE(interpreter->run_line("PAUSES > OUT.TXT"));
  EXPECT_EQ(read('C', "OUT.TXT"), "first\nsecond\n");
  interpreter->set_stall_limit(300ms);
  EXPECT_TRUE(interpreter->run_line("PAUSES"));
  EXPECT_NE(console.text.find("second"), std::string::npos) << console.text;
}

// The child starts the program after fork: a program on a drive that has
// stopped answering keeps its exec waiting in the kernel, and an ending
// signal still ends the wait for the start at once.
TEST_F(ProgramStall, AnEndingSignalEndsTheWaitForAStartThatADriveHolds) {
  const std::filesystem::path mount = host('D', "mnt");
  std::filesystem::create_directory(mount);
  StallingFs stalling(mount, {.dirs = {"a"}, .files = {"a/PROG.EXE"}, .hanging = {"a"}});
  if (!stalling.mounted()) GTEST_SKIP() << "FUSE cannot be mounted here: " << stalling.error();
  const std::string program = (mount / "a" / "PROG.EXE").string();
  EXPECT_EXIT(
      {
        process::install_termination_handlers();
        std::thread([&stalling] {
          std::this_thread::sleep_for(300ms);
          ::kill(::getpid(), SIGTERM);
          // A hang guard: the drive answers, and the child started lets go.
          std::this_thread::sleep_for(5s);
          stalling.answer("a");
          _exit(3);
        }).detach();
        const auto start = Clock::now();
        try {
          dos::run_program(*dos, console, program, {}, {});
        } catch (const process::Interrupted& ended) {
          _exit(ended.signal == SIGTERM && Clock::now() - start < 2s ? 0 : 2);
        }
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

// True when the process (a child of ours) ends by the deadline; it is
// waited for.
bool ends_by(pid_t pid, Clock::time_point deadline) {
  while (::waitpid(pid, nullptr, WNOHANG) != pid) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A program runs in a process group of its own, where no end sent to the
// starter's group reaches it; when the starter is killed by SIGKILL, which
// it cannot catch, the program is ended all the same.
TEST_F(ProgramStall, AProgramEndsWhenItsStarterIsKilledOutright) {
  put_script('C', "SLEEPS.EXE", "echo $$ > PID.TXT; exec sleep 30");
  // The program, orphaned, becomes this process's child to be waited for.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const pid_t starter = ::fork();
  if (starter == 0) {
    interpreter->run_line("SLEEPS");
    ::_exit(0);
  }
  ASSERT_GT(starter, 0);
  const auto deadline = Clock::now() + 10s;
  const std::filesystem::path pid_file = host('C', "PID.TXT");
  pid_t program = 0;
  while (program <= 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    if (std::filesystem::exists(pid_file)) program = std::atoi(read('C', "PID.TXT").c_str());
  }
  ::kill(starter, SIGKILL);
  EXPECT_TRUE(ends_by(starter, deadline));
  ASSERT_GT(program, 0) << "the program never started";
  const bool ended = ends_by(program, deadline);
  if (!ended) {
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(ended) << "the program outlived its starter";
}

}  // namespace
}  // namespace pk::test::dosfix
