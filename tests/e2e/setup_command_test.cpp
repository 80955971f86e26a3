// pathkite --setup against the setup dialogue: the same PATHKITE.SET byte
// for byte, with the scanner path found (the scanners of this build, named
// through the drive table) where the dialogue has it typed; refused values
// and a scanner on no drive, each in one line, and nothing saved.

#include <algorithm>
#include <cctype>

#include "e2e/update_support.h"

namespace pk::e2e::flows {
namespace {

// B: stands for the folder that holds the build, so the scanners of the
// build are B:\<its name>, in upper case as the dialogue keeps what is typed.
const fs::path kBuild = fs::path(PK_BUILD_DIR).lexically_normal();

std::string with_build_drive(const World& world) {
  return world.dosdrives("B=" + kBuild.parent_path().string());
}

std::string build_dos_path() {
  std::string name = kBuild.filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return "B:\\" + name;
}

struct ScannerCase {
  const char* name;
  char digit;
};

class SetupCommand : public ::testing::TestWithParam<ScannerCase> {};

TEST_P(SetupCommand, WritesWhatTheDialogueWritesByteForByte) {
  const ScannerCase& scanner = GetParam();
  World world;
  Launch launch = world.launch();
  launch.dosdrives = with_build_drive(world);
  {
    PtySession s(launch);
    ASSERT_TRUE(shows(s, 20, 27, "Press any key to continue."));
    s.send(" ");
    ASSERT_TRUE(main_menu_ready(s));
    s.send("2");
    ASSERT_TRUE(shows(s, 7, 27, "SETUP / CONFIGURATION MENU"));
    run_setup(s, scanner.digit, build_dos_path(), "dcD");
    ASSERT_TRUE(main_menu_ready(s));
    EXPECT_TRUE(exits_through_the_menu(s));
  }
  const std::string from_dialogue = world.settings();
  ASSERT_EQ(from_dialogue, std::string(scanner.name) + "\r\n" + build_dos_path() + "\r\nDC\r\n");
  fs::remove(world.work() / "PATHKITE.SET");

  PipedRun run("pathkite", {"--setup", "--scanner", scanner.name, "--drives", "dcD"}, world.work(),
               with_build_drive(world));
  const auto status = run.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0) << run.err();
  EXPECT_EQ(run.out() + run.err(), "");
  EXPECT_EQ(world.settings(), from_dialogue);
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

INSTANTIATE_TEST_SUITE_P(Scanners, SetupCommand,
                         ::testing::Values(ScannerCase{"LD", '1'}, ScannerCase{"CHKDSK", '2'}),
                         [](const ::testing::TestParamInfo<ScannerCase>& param_info) { return std::string(param_info.param.name); });

// Bad values: one line and status 2; a scanner directory that no drive
// covers: one line and status 1. An old PATHKITE.SET stays as it was.
TEST(SetupCommandRefusal, BadValuesAndAScannerOnNoDriveSaveNothing) {
  struct Case {
    std::vector<std::string> args;
    bool build_on_a_drive;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {{"--setup", "--scanner", "NU", "--drives", "C"}, true, 2, "'NU' is neither LD nor CHKDSK"},
      {{"--setup", "--scanner", "LD", "--drives", "C:"}, true, 2, "'C:' is not a list of drive letters"},
      {{"--setup", "--scanner", "LD"}, true, 2, "--setup needs --scanner LD|CHKDSK and --drives LIST"},
      {{"--setup", "--scanner", "LD", "--drives", "C", "--dir", "x"}, true, 2, "unexpected argument '--dir'"},
      {{"--setup", "--scanner", "LD", "--drives", "C"}, false, 1, "has no DOS path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    World world;
    world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
    PipedRun run("pathkite", c.args, world.work(), c.build_on_a_drive ? with_build_drive(world) : world.dosdrives());
    const auto status = run.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, c.status);
    EXPECT_NE(run.err().find(c.said), std::string::npos) << run.err();
    EXPECT_EQ(std::count(run.err().begin(), run.err().end(), '\n'), 1) << run.err();
    EXPECT_EQ(world.settings(), "LD\r\nT:\\BIN\r\nD\r\n");
  }
}

}  // namespace
}  // namespace pk::e2e::flows
