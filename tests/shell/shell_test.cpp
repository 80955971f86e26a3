#include "shell/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "shell/command_lines.h"
#include "support/test_context.h"

namespace pk::shell {
namespace {

namespace fs = std::filesystem;

struct ProbeFixture : ::testing::Test {
  test::TestContext t;
  std::string probe(const std::string& scanner_path) {
    return t.shell->probe_exists(scanner_probe_line(scanner_path, Scanner::LD, "--------").value(),
                                 "--------");
  }
};

TEST_F(ProbeFixture, AnswersYForAPresentFileAndNForAMissingOne) {
  test::write_host_file(t.host('C', "NU/LD.EXE"), "x");
  EXPECT_EQ(probe("C:\\NU"), "Y");
  EXPECT_EQ(probe("c:\\nu"), "Y");
  EXPECT_EQ(probe("C:\\DOS"), "N");
  EXPECT_FALSE(fs::exists(t.host('C', "--------")));
}

TEST_F(ProbeFixture, AStaleProbeFileCannotMakeAMissingFileLookPresent) {
  test::write_host_file(t.host('C', "--------"), "Y \r\n");
  EXPECT_EQ(probe("C:\\DOS"), "N");
  EXPECT_FALSE(fs::exists(t.host('C', "--------")));
}

TEST_F(ProbeFixture, PathsWithBlanksAndRedirectionCharactersAreTakenAsPaths) {
  test::write_host_file(t.host('C', "MY TOOLS/LD.EXE"), "x");
  EXPECT_EQ(probe("C:\\MY TOOLS"), "Y");
  // Quoted, the > is part of the path: nothing is written to C:\X.
  EXPECT_EQ(probe("C:\\NU>C:\\X"), "N");
  EXPECT_FALSE(fs::exists(t.host('C', "X")));
  EXPECT_FALSE(fs::exists(t.host('C', "X\\LD.EXE")));
}

TEST_F(ProbeFixture, CommandOutputGoesIntoTheScreenAtTheCursor) {
  t.screen.set_colour(10, 4);
  t.screen.move_cursor(12, 10);
  t.shell->run_command("echo hello");
  EXPECT_TRUE(test::has_text(t.screen, 12, 10, "hello", 10, 4));
  EXPECT_EQ(t.screen.cursor_row(), 13);
  EXPECT_EQ(t.screen.cursor_col(), 1);
}

// The program's own command lines make their redirection files new and
// never write through a link put in their place; at the prompt the user's
// lines write as DOS does.
TEST_F(ProbeFixture, OnlyTheUsersLinesWriteThroughALink) {
  struct Case {
    const char* line;  // empty: the prompt, where the user types CD > SCRATCH
    const char* victim;
  };
  class Quiet : public dos::Console {
    void write(std::string_view) override {}
    void clear() override {}
    bool is_terminal() const override { return false; }
  } quiet;
  std::istringstream typed;
  t.shell->set_prompt_io(typed, quiet);
  for (const Case& c : {Case{"CD > SCRATCH", "victim\r\n"}, Case{"CD >> SCRATCH", "victim\r\n"},
                        Case{"", "C:\\\r\n"}}) {
    SCOPED_TRACE(c.line);
    test::write_host_file(t.host('C', "VICTIM"), "victim\r\n");
    fs::remove(t.host('C', "SCRATCH"));
    fs::create_symlink("VICTIM", t.host('C', "SCRATCH"));
    typed.clear();
    typed.str("CD > SCRATCH\r\nEXIT\r\n");
    t.shell->run_command(c.line);
    EXPECT_EQ(test::read_host_file(t.host('C', "VICTIM")), c.victim);
  }
}

}  // namespace
}  // namespace pk::shell
