// A started program whose output file stops growing is given up on within
// the stall limit, without waiting for it; one that writes slowly but
// steadily, or whose output is not watched, runs to its end.

#include <signal.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace
}  // namespace pk::test::dosfix
