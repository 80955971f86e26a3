// GO.BAT made with the real scanners over small trees, then run by the
// command interpreter: GO NAME reaches the first directory of that name.

#include <gtest/gtest.h>

#include "generate/generate_fixture.h"

namespace pk::generate {
namespace {

using shell::Scanner;

struct Go {
  std::string command;
  std::string directory;  // where the interpreter stands afterwards
};

class GoBatRuns : public ::testing::TestWithParam<Scanner> {};

bool screen_shows(const screen::Screen& screen, std::string_view text) {
  // Rows count from 1 to kRows inclusive. A text is found only when it lies whole within one row.
  for (int row = 1; row <= screen::kRows; ++row)
    if (test::row_text(screen, row).find(text) != std::string::npos) return true;
  return false;
}

TEST_P(GoBatRuns, GoReachesTheFirstDirectoryOfTheName) {
  const Scanner variant = GetParam();
  test::GenerateContext g("CD");
  // DOS exists on both drives, so GO DOS shows which block wins. C is listed first in "CD", and
  // C:\DOS is expected.
  for (const char* dir : {"DOS", "WORK"}) std::filesystem::create_directories(g.host('C', dir));
  for (const char* dir : {"DOS", "PROJECTS/REPORTS", "PROJECTS/Memos"})
    std::filesystem::create_directories(g.host('D', dir));
  const std::string program(shell::scanner_file(variant));
  std::filesystem::create_directories(g.host('C', "NU"));
  // The scanner must already be built in PK_BUILD_DIR, because copy_file throws when its source is
  // absent.
  std::filesystem::copy_file(std::string(PK_BUILD_DIR) + "/" + program, g.host('C', "NU/" + program));

  g.device.text("x");
  g.create(variant, "CD");

  const Go cases[] = {
      {"C:\\WORK\\GO REPORTS", "D:\\PROJECTS\\REPORTS"},
      {"C:\\WORK\\GO DOS", "C:\\DOS"},
      {"C:\\WORK\\GO memos", "D:\\PROJECTS\\Memos"},
      {"C:\\WORK\\GO \\", "C:\\"},
      {"C:\\WORK\\GO NOWHERE", "C:\\"},
  };
  for (const auto& c : cases) {
    g.shell->run_command(c.command);
    EXPECT_EQ(g.dos->current_directory(), c.directory) << c.command;
  }
  EXPECT_TRUE(screen_shows(g.screen, "Label not found"));
  // The usage text must be absent here, or finding it after the bare GO would prove nothing.
  EXPECT_FALSE(screen_shows(g.screen, "SYNTAX: GO directory"));
  g.shell->run_command("C:\\WORK\\GO");
  EXPECT_TRUE(screen_shows(g.screen, "SYNTAX: GO directory"));
  EXPECT_EQ(g.dos->current_directory(), "C:\\");
}

INSTANTIATE_TEST_SUITE_P(BothScanners, GoBatRuns, ::testing::Values(Scanner::LD, Scanner::CHKDSK),
                         [](const auto& test_info) { return test_info.param == Scanner::LD ? "LD" : "CHKDSK"; });

}  // namespace
}  // namespace pk::generate
