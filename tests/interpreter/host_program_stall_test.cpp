// A started program whose output file stops growing is given up on within
// the stall limit, without waiting for it; one that writes slowly but
// steadily, or whose output is not watched, runs to its end.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "dos/dos_fixture.h"
#include "interpreter/host_program.h"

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

}  // namespace
}  // namespace pk::test::dosfix
