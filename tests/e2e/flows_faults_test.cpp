// Faults met by the whole program, each with nothing lost: a full disk
// while GO.BAT or the settings are written, a drive record that cannot be
// written beside a new GO.BAT, termination signals in a menu
// and during a scan, and a terminal made too small in the middle of a
// dialogue.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

::testing::AssertionResult shows_the_disk_space_screen(PtySession& s) {
  static const ScreenLine kLines[] = {
      {8, 37, blinking(kBrightWhite), "ERROR!"},
      {10, 28, kBrightWhite, "INSUFFICIENT DISK SPACE!"},
      {13, 16, kYellow, "This program requires free disk space to create"},
      {14, 16, kYellow, "the GO.BAT file and certain temporary files that"},
      {15, 16, kYellow, "are used by the program. Please increase free"},
      {16, 16, kYellow, "disk space by approximately 10 Kb and try running"},
      {17, 16, kYellow, "this program again."},
      {20, 26, kLightGreen, "Press any key to exit to DOS"},
  };
  if (auto drawn = shows_screen(s, kLines, kBlue); !drawn) return drawn;
  // Sixty cells, columns 11 to 70, whose blue on blue hides the character from the eye. They hold
  // \xdb, not spaces, so a screen that still has them does not pass cleared_to_blue.
  return has_text(s, 6, 11, std::string(60, '\xdb'), kBlue, kBlue);
}

// Every cell blank on blue, the cursor's row aside.
::testing::AssertionResult cleared_to_blue(const PtySession& s) {
  for (int row = 1; row <= 25; ++row) {
    if (row == s.cursor_row()) continue;
    for (int col = 1; col <= 80; ++col) {
      const ScreenCell cell = s.cell(row, col);
      if (cell.ch != ' ' || cell.bg != kBlue)
        return ::testing::AssertionFailure() << "row " << row << ", column " << col << " not cleared";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(FullDisk, WhileWritingGoBatTheOldFileSurvivesAndTheProgramEndsWithStatusZero) {
  TinyDisk disk;
  // The test needs a file system of its own that it can run full; where none can be mounted it is
  // skipped, not failed.
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system: " << disk.error();
  World world(disk.path());
  const std::string old_go_bat = put_go_bat_too_big_for_the_disk(world);
  const std::string settings = "LD\r\nT:\\BIN\r\nD\r\n";
  world.save_settings(settings);

  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  ASSERT_TRUE(shows_the_disk_space_screen(s));
  // Compared while the error screen still waits for its key, and again after the exit, so a loss
  // while writing can be told from one on the way out.
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), old_go_bat);

  s.send(" ");
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << s.screen_text();
  // Running out of space for GO.BAT is reported on a screen of its own and ends with status 0,
  // unlike a failed save of the settings, which ends with status 1.
  EXPECT_EQ(status->code, 0);
  EXPECT_TRUE(terminal_restored(s));
  EXPECT_TRUE(cleared_to_blue(s)) << s.screen_text();
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), old_go_bat);
  EXPECT_EQ(world.settings(), settings);
  // Any name in the work directory that starts with a dot counts as a partial file here, so the
  // setup must not put such a file there itself.
  for (const auto& entry : fs::directory_iterator(world.work()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("."))
        << "a partial file left: " << entry.path();
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

// GO.BAT written is a Create/Update that succeeded, whatever stands in the
// place of the drive record beside it.
TEST(DriveRecordFault, ADirectoryInItsPlaceLeadsToTheSuccessScreenAndTheMainMenu) {
  World world;
  World::make_dirs(world.d(), {"DOCS"});
  world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  // A directory can be neither opened for writing nor replaced by renaming a file over it, even by
  // root, whom permission bits would not stop.
  fs::create_directory(world.work() / "PATHKITE.DRV");

  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  ASSERT_TRUE(shows(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
  EXPECT_TRUE(shows(s, 14, 17, "The GO.BAT file has been successfully created!"));
  EXPECT_NE(file_bytes(world.work() / "GO.BAT").find(":DOCS\r\nD:\r\nCD \\DOCS\r\n"), std::string::npos);
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_TRUE(exits_through_the_menu(s));
  // The obstacle must still be there: the program may not clear it away to make room for its
  // record.
  EXPECT_TRUE(fs::is_directory(world.work() / "PATHKITE.DRV"));
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

TEST(FullDisk, WhileSavingTheSettingsTheOldFileSurvivesAndTheReportSaysDiskFull) {
  TinyDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system: " << disk.error();
  World world(disk.path());
  const std::string settings = "LD\r\nT:\\BIN\r\nD\r\n";
  world.save_settings(settings);

  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  // Filled only once the main menu is up, so the program starts with space to spare and the save
  // is what meets the full disk.
  disk.fill();
  // Setup keeping the scanner and the drives: straight to the save.
  s.send("2");
  ASSERT_TRUE(shows(s, 7, 27, "SETUP / CONFIGURATION MENU"));
  s.send("3");
  ASSERT_TRUE(shows(s, 7, 31, "DRIVE SPECIFICATION"));
  s.send("1");
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << s.screen_text();
  EXPECT_EQ(status->code, 1);
  EXPECT_TRUE(shows_anywhere(s, "Disk full"));
  EXPECT_TRUE(terminal_restored(s));
  EXPECT_EQ(world.settings(), settings);
  // The filler is the test's own file, so it goes before the search for files that the program
  // left behind.
  fs::remove(disk.path() / "FILLER");
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

// Where a termination signal meets the program.
enum class Moment { kInTheDriveSelectionMenu, kDuringAScan };

// Each case pairs a signal with a moment. SetUp prepares the scanner and the old GO.BAT for both
// moments, so the checks on files after the exit are the same for both.
class Termination : public ::testing::TestWithParam<std::tuple<int, Moment>> {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS"});
    write_bytes(world_.work() / "GO.BAT", old_go_bat_);
    // A scanner that prints one line, notes its process and then waits.
    world_.fake_scanner("SLOW", "printf '%s\\r\\n' 'D:\\PARTIAL'\necho $$ > '" +
                                    pid_file_.string() + "'\nexec sleep 30");
    world_.save_settings(settings_);
  }

  // The scanner is running: row 12 names the drive, and it noted its pid.
  ::testing::AssertionResult scan_under_way(PtySession& s) {
    // Three waits, from the screen to the process to its output. Without the last one the signal
    // could come before temp.fil exists, and finding no stray file would not show that a partial
    // listing is cleaned up.
    if (auto shown = shows(s, 12, 27, "Currently Scanning Drive: D:"); !shown) return shown;
    if (!s.wait_until([&] { return !file_bytes(pid_file_).empty(); }))
      return ::testing::AssertionFailure() << "the scanner did not start";
    // Its line reached the listing, which now exists.
    if (!s.wait_until([&] { return file_bytes(world_.work() / "temp.fil") == "D:\\PARTIAL\r\n"; }))
      return ::testing::AssertionFailure() << "no listing: " << file_bytes(world_.work() / "temp.fil");
    return ::testing::AssertionSuccess();
  }

  // The script's exec puts sleep in the shell's place under the same pid, so the noted number is
  // still the process to look for. Call this after scan_under_way: with no pid noted the path
  // would be /proc//stat, the system-wide file, and the answer would be false.
  bool scanner_ended() const {
    const std::string pid = file_bytes(pid_file_);
    // The note ends in a line feed, which is cut off: "4711\n" leads to /proc/4711/stat. In that
    // file the state letter follows the command name in parentheses, hence the search for ") Z ".
    const std::string stat = file_bytes("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
    // Gone, or a zombie that nobody waits for any more.
    return stat.empty() || stat.find(") Z ") != std::string::npos;
  }

  World world_;
  TempDir scratch_;
  // Initialized from scratch_, so it must stay declared after it.
  const fs::path pid_file_ = scratch_.path() / "scanner.pid";
  const std::string old_go_bat_ = "@ECHO OFF\r\nECHO the old GO.BAT\r\n";
  const std::string settings_ = "LD\r\nT:\\SLOW\r\nD\r\n";
};

TEST_P(Termination, EndsInOrderWithTheTerminalRestoredAndNothingHalfWritten) {
  const auto [sig, moment] = GetParam();
  auto session = world_.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  if (moment == Moment::kDuringAScan) {
    s.send("1");
    ASSERT_TRUE(scan_under_way(s));
  } else {
    s.send("2");
    ASSERT_TRUE(shows(s, 7, 27, "SETUP / CONFIGURATION MENU"));
    s.send("3");
    ASSERT_TRUE(shows(s, 7, 31, "DRIVE SPECIFICATION"));
    s.send("2");
    ASSERT_TRUE(shows(s, 7, 32, "DRIVE  SELECTION"));
    // Seeing CZ proves that the keys were taken and the selection is half made. The settings name
    // only D, so a selection saved too early would show in the comparison below.
    s.send("cz");
    ASSERT_TRUE(shows(s, 21, 33, "CZ"));
  }

  s.signal(sig);
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << "still running:\n" << s.screen_text();
  // A shell reports 128 plus the number for a killed process too, so the signal is checked apart
  // from the code. The program has to catch the signal and exit by itself, for example with 143
  // for SIGTERM (15) or 130 for SIGINT (2).
  EXPECT_EQ(status->signal, 0) << "killed rather than ended";
  EXPECT_EQ(status->code, 128 + sig);
  EXPECT_TRUE(terminal_restored(s));
  EXPECT_EQ(s.cursor_row(), 25) << "the prompt does not come below the screen";
  EXPECT_EQ(s.cursor_col(), 1);
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), old_go_bat_);
  EXPECT_EQ(world_.settings(), settings_);
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
  // In the menu case no scanner was started, so there is no pid to look up.
  if (moment == Moment::kDuringAScan) {
    EXPECT_TRUE(scanner_ended());
  }
}

// Gives names such as TERMDuringAScan. GoogleTest wants them unique within the suite and free of
// spaces and punctuation.
std::string termination_name(const ::testing::TestParamInfo<std::tuple<int, Moment>>& param_info) {
  const auto [sig, moment] = param_info.param;
  return std::string(sigabbrev_np(sig)) +
         (moment == Moment::kDuringAScan ? "DuringAScan" : "InTheDriveSelectionMenu");
}

// Three signals at two moments give six tests.
INSTANTIATE_TEST_SUITE_P(Signals, Termination,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGHUP, SIGINT),
                                            ::testing::Values(Moment::kInTheDriveSelectionMenu,
                                                              Moment::kDuringAScan)),
                         termination_name);

// Made too small while a path is being typed: the message in place of the
// screen, keys still taken, then the whole screen again, the path whole.
TEST(SmallTerminal, InTheMiddleOfThePathEntryTheDialogueGoesOn) {
  World world;
  world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  // An ASSERT that fails inside a helper returns from the helper alone; this wrapper ends the test
  // as well.
  ASSERT_NO_FATAL_FAILURE(open_path_entry(s, '1'));
  s.send("t:\\b");
  ASSERT_TRUE(shows(s, 15, 28, "T:\\B\\LD.EXE"));

  // resize takes rows first, while the message names columns first: 25 rows by 79 columns reads
  // "79 x 25".
  s.resize(25, 79);
  ASSERT_TRUE(shows(s, 1, 1, "Please enlarge the terminal to at least 80 x 25 (now 79 x 25)"));
  // These keys arrive while the message hides the entry, so their effect can be seen only after
  // the terminal has grown again, when T:\B has become T:\BIN.
  s.send("in");
  // From one size that is too small to another, now short of a row and not a column; the new
  // numbers show that the message was drawn afresh.
  s.resize(24, 80);
  ASSERT_TRUE(shows(s, 1, 1, "Please enlarge the terminal to at least 80 x 25 (now 80 x 24)"));
  s.resize(25, 80);
  ASSERT_TRUE(shows(s, 15, 28, "T:\\BIN\\LD.EXE"));
  s.settle();
  // The path line alone could come from a partial redraw, so the prompt, the instructions and the
  // title are checked too.
  EXPECT_TRUE(has_text(s, 15, 15, "TYPE HERE =\x10", blinking(kBrightWhite), kCyan));
  EXPECT_TRUE(has_text(s, 10, 13, "Please specify the full path, including drive letter, to", kBlue,
                       kCyan));
  EXPECT_TRUE(has_text(s, 3, 30, "THE PATHKITE PROGRAM", kBrightWhite, kBlue));

  s.send(send::kEnter);
  ASSERT_TRUE(shows(s, 15, 33, "Path verified!"));
  s.send(" ");
  ASSERT_TRUE(shows(s, 7, 31, "DRIVE SPECIFICATION"));
  s.send("1");
  ASSERT_TRUE(main_menu_ready(s));
  // The path typed equals the stored one and the drives were kept, so the saved file must match
  // the first one byte for byte.
  EXPECT_EQ(world.settings(), "LD\r\nT:\\BIN\r\nD\r\n");
  EXPECT_TRUE(exits_through_the_menu(s));
}

}  // namespace
}  // namespace pk::e2e::flows
