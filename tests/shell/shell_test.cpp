#include "shell/shell.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace pk::shell
