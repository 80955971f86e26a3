// Setup in a terminal, from a first run without settings: the notice, the
// setup menu, the typed path, its verification against a real LD.EXE on a
// temporary drive, the drive screens, and the PATHKITE.SET that results,
// which the next run then loads without the notice.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/pty_session.h"

namespace pk::e2e {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Launch on_drive(const fs::path& drive) {
  Launch launch;
  launch.cwd = drive;
  launch.dosdrives = "C=" + drive.string();
  return launch;
}

// Waits for a text, failing the test with the screen when it does not come.
::testing::AssertionResult shows(PtySession& session, int row, int col, std::string_view text) {
  if (session.wait_for_text(row, col, text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << text << "\" at row " << row << ", column "
                                       << col << "; the screen:\n"
                                       << session.screen_text();
}

TEST(SetupInTerminal, VerifiedLdPathAndNewDrivesAreSavedAndLoadNextTime) {
  TempDir drive;
  fs::create_directories(drive.path() / "NU");
  fs::copy_file(fs::path(PK_BUILD_DIR) / "LD.EXE", drive.path() / "NU" / "LD.EXE");
  {
    PtySession session(on_drive(drive.path()));
    ASSERT_TRUE(shows(session, 8, 32, "IMPORTANT NOTICE"));
    session.send("x");
    ASSERT_TRUE(shows(session, 7, 35, "MAIN MENU"));
    session.send("2");
    ASSERT_TRUE(shows(session, 7, 27, "SETUP / CONFIGURATION MENU"));
    EXPECT_TRUE(has_text(session, 11, 20, "current default setting is: [none]", 1, 3));
    session.send("1");
    ASSERT_TRUE(shows(session, 15, 15, "TYPE HERE =\x10"));
    session.send("c:\\nu");
    ASSERT_TRUE(shows(session, 15, 28, "C:\\NU\\LD.EXE"));
    EXPECT_TRUE(has_text(session, 15, 28, "C:\\NU\\LD.EXE", 15, 3));
    session.send(send::kEnter);
    ASSERT_TRUE(shows(session, 15, 33, "Path verified!"));
    EXPECT_TRUE(has_text(session, 15, 33, "Path verified!", 10, 3));
    EXPECT_FALSE(fs::exists(drive.path() / "PATHKITE.SET")) << "nothing saved before the drives";
    session.send("x");
    ASSERT_TRUE(shows(session, 18, 23, " 1  Accept Default Drives As Shown "));
    session.send("2");
    ASSERT_TRUE(shows(session, 7, 32, "DRIVE  SELECTION"));
    session.send("cd");
    session.send(send::kEnd);
    session.send(send::kEnter);
    ASSERT_TRUE(shows(session, 7, 35, "MAIN MENU"));
    EXPECT_EQ(file_bytes(drive.path() / "PATHKITE.SET"), "LD\r\nC:\\NU\r\nCD\r\n");
    session.send("5");
    const auto status = session.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
  }
  // The next run finds the settings whole: straight to the main menu.
  PtySession again(on_drive(drive.path()));
  ASSERT_TRUE(shows(again, 7, 35, "MAIN MENU"));
  again.settle();
  EXPECT_NE(again.row_text(8, 32, 16), "IMPORTANT NOTICE");
  again.send("2");
  ASSERT_TRUE(shows(again, 11, 20, "current default setting is: LD"));
  // CHKDSK.EXE is not in C:\NU: the failed verification saves nothing, and
  // the new choice stays in memory only.
  again.send("2");
  ASSERT_TRUE(shows(again, 15, 15, "TYPE HERE =\x10"));
  again.send("c:\\nu\r");
  ASSERT_TRUE(shows(again, 15, 27, "ERROR: Path/File not found!"));
  again.send("x");
  ASSERT_TRUE(shows(again, 7, 35, "MAIN MENU"));
  EXPECT_EQ(file_bytes(drive.path() / "PATHKITE.SET"), "LD\r\nC:\\NU\r\nCD\r\n");
  again.send("2");
  ASSERT_TRUE(shows(again, 11, 20, "current default setting is: CHKDSK"));
  // Out again through a path that fails: nothing typed is the root, which
  // holds no LD.EXE.
  again.send("1\r");
  ASSERT_TRUE(shows(again, 15, 27, "ERROR: Path/File not found!"));
  again.send("x");
  ASSERT_TRUE(shows(again, 7, 35, "MAIN MENU"));
  again.send("5");
  EXPECT_TRUE(again.wait_exit());
  EXPECT_EQ(file_bytes(drive.path() / "PATHKITE.SET"), "LD\r\nC:\\NU\r\nCD\r\n");
}

}  // namespace
}  // namespace pk::e2e
