// pathkite --update against the main menu's Create/Update over the same
// trees, its failures, and its progress on a terminal and on a pipe.

#include <algorithm>
#include <thread>

#include "e2e/update_support.h"

namespace pk::e2e::flows {
namespace {

// Q: is not in the table; E: is, but its directory is missing.
std::string drives_with_missing(const World& world) {
  return world.dosdrives("E=" + (world.d() / "no-such-dir").string());
}

struct SameCase {
  const char* name;
  const char* settings;
  const char* err;  // what --update says on standard error
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kQMissing =
    "pathkite: drive Q: could not be reached (Path not found): passed over\n";
constexpr const char* kEMissing =
    "pathkite: drive E: could not be reached (Disk not ready): passed over\n";

constexpr const char* kQAndEMissing =
    "pathkite: drive Q: could not be reached (Path not found): passed over\n"
    "pathkite: drive E: could not be reached (Disk not ready): passed over\n";

const SameCase kSameCases[] = {
    {"LdList", "LD\r\nT:\\BIN\r\nCQDE\r\n", kQAndEMissing},
    {"ChkdskList", "CHKDSK\r\nT:\\BIN\r\nDQC\r\n", kQMissing},
    // To the all-drives scan only a drive of the table that does not answer
    // is worth a line.
    {"LdAllDrives", "LD\r\nT:\\BIN\r\n*\r\n", kEMissing},
    {"ChkdskAllDrives", "CHKDSK\r\nT:\\BIN\r\n*\r\n", kEMissing},
};

class SameAsTheMenu : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameAsTheMenu, WritesTheGoBatOfTheMenuByteForByte) {
  const SameCase& c = GetParam();
  World world;
  World::make_dirs(world.d(), {"DOCS/MEMOS", "Games", "A B/M\xc3\xbcller", "DOCS/MEMOS/2024"});
  World::make_dirs(world.c(), {"WORK/SUB"});
  write_bytes(world.d() / "DOCS" / "NOTE.TXT", "note");
  world.save_settings(c.settings);
  const std::string old_go_bat = "@ECHO OFF\r\nECHO the old GO.BAT\r\n";
  write_bytes(world.work() / "GO.BAT", old_go_bat);
  const std::string dosdrives = drives_with_missing(world);

  const std::string from_menu = menu_go_bat(world, dosdrives);
  ASSERT_NE(from_menu, old_go_bat);
  ASSERT_NE(from_menu.find(":M\x81ller\r\nD:\r\nCD \"\\A B\\M\x81ller\"\r\n"), std::string::npos)
      << from_menu;
  write_bytes(world.work() / "GO.BAT", old_go_bat);

  const UpdateResult update = run_update(world, dosdrives);
  // Each case passes over a drive of its list: GO.BAT is written without it.
  EXPECT_EQ(update.status.code, 3);
  EXPECT_EQ(update.status.signal, 0);
  EXPECT_EQ(update.err, c.err);
  EXPECT_EQ(update.out, "");
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), from_menu);
  EXPECT_EQ(world.settings(), c.settings);
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

std::string same_name(const ::testing::TestParamInfo<SameCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Drives, SameAsTheMenu, ::testing::ValuesIn(kSameCases), same_name);

// Each failure: one line that says what failed and what to do, status 1,
// and the old GO.BAT whole.
struct FailureCase {
  const char* name;
  const char* settings;  // nullptr: no PATHKITE.SET
  const char* err;
  bool outside_the_drives = false;  // DOSDRIVES without the start-up directory
  const char* dosdrives = nullptr;  // in place of the world's
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {"NoSettingsFile", nullptr,
     "pathkite: no PATHKITE.SET in C:\\WORK: run pathkite in this directory and choose "
     "Setup/Configuration\n"},
    {"ScannerChoiceInLowerCase", "ld\r\nT:\\BIN\r\nD\r\n",
     "pathkite: PATHKITE.SET in C:\\WORK is damaged or incomplete: run pathkite in this directory "
     "and choose "
     "Setup/Configuration\n"},
    {"NoDriveLine", "LD\r\nT:\\BIN\r\n",
     "pathkite: PATHKITE.SET in C:\\WORK is damaged or incomplete: run pathkite in this directory "
     "and choose "
     "Setup/Configuration\n"},
    {"ScannerNotAtItsPath", "CHKDSK\r\nT:\\NOWHERE\r\nD\r\n",
     "pathkite: CHKDSK.EXE is not in T:\\NOWHERE, the scanner path of PATHKITE.SET: run pathkite "
     "in this directory and choose Setup/Configuration\n"},
    {"StartedOnNoDrive", "LD\r\nT:\\BIN\r\nD\r\n",
     nullptr, true},
    {"MalformedDriveTable", "LD\r\nT:\\BIN\r\nD\r\n", nullptr, false, "C=relative"},
};

class UpdateFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdateFailure, SaysWhatFailedInOneLineEndsWithStatusOneAndKeepsTheOldGoBat) {
  const FailureCase& c = GetParam();
  World world;
  World::make_dirs(world.d(), {"DOCS"});
  if (c.settings) world.save_settings(c.settings);
  const std::string old_go_bat = "@ECHO OFF\r\nECHO the old GO.BAT\r\n";
  write_bytes(world.work() / "GO.BAT", old_go_bat);
  std::string dosdrives = c.dosdrives ? c.dosdrives : world.dosdrives();
  if (c.outside_the_drives) dosdrives = "D=" + world.d().string() + ";T=" + world.t().string();

  const UpdateResult update = run_update(world, dosdrives);
  EXPECT_EQ(update.status.code, 1);
  EXPECT_EQ(update.status.signal, 0);
  if (c.err) {
    EXPECT_EQ(update.err, c.err);
  } else {
    const char* cause = c.outside_the_drives ? "pathkite: cannot work in the directory it was started from"
                                             : "pathkite: DOSDRIVES: ";
    EXPECT_TRUE(update.err.starts_with(cause)) << update.err;
    EXPECT_EQ(std::count(update.err.begin(), update.err.end(), '\n'), 1) << update.err;
  }
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), old_go_bat);
  if (c.settings) {
    EXPECT_EQ(world.settings(), c.settings);
  }
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
  if (!c.settings) {
    EXPECT_FALSE(std::filesystem::exists(world.work() / "PATHKITE.LCK")) << "no lock file where nothing is set up";
  }
}

std::string failure_name(const ::testing::TestParamInfo<FailureCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Failures, UpdateFailure, ::testing::ValuesIn(kFailures), failure_name);

TEST(UpdateFailure, ADiskTooFullForGoBatIsNamedAndTheOldGoBatStays) {
  TinyDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system: " << disk.error();
  World world(disk.path());
  const std::string old_go_bat = put_go_bat_too_big_for_the_disk(world);
  world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  // The drive record of the scan that wrote the old GO.BAT.
  const std::string old_record = "; drives of the last Create/Update of GO.BAT\r\nD=/elsewhere\r\n";
  write_bytes(world.work() / "PATHKITE.DRV", old_record);

  const UpdateResult update = run_update(world, world.dosdrives());
  EXPECT_EQ(update.status.code, 1);
  EXPECT_EQ(update.err,
            "pathkite: Disk full while writing C:\\WORK\\GO.BAT: free some disk space and run "
            "pathkite --update again\n");
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), old_go_bat);
  EXPECT_EQ(file_bytes(world.work() / "PATHKITE.DRV"), old_record) << "the record goes with the old GO.BAT";
  for (const auto& entry : fs::directory_iterator(world.work()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("."))
        << "a partial file left: " << entry.path();
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

// GO.BAT written is a run that succeeded: a drive record that cannot be
// written beside it (a directory in its place) is one line, and status 0.
TEST(UpdateRecord, ARecordThatCannotBeWrittenIsOneLineAndTheRunSucceeds) {
  World world;
  World::make_dirs(world.d(), {"DOCS"});
  world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  write_bytes(world.work() / "GO.BAT", "@ECHO OFF\r\nECHO the old GO.BAT\r\n");
  fs::create_directory(world.work() / "PATHKITE.DRV");

  const UpdateResult update = run_update(world, world.dosdrives());
  EXPECT_EQ(update.status.code, 0);
  EXPECT_EQ(update.status.signal, 0);
  EXPECT_EQ(update.err,
            "pathkite: the drive record C:\\WORK\\PATHKITE.DRV could not be written (Path/File access error); "
            "the go command follows the drives in force until the next Create/Update\n");
  EXPECT_NE(file_bytes(world.work() / "GO.BAT").find(":DOCS\r\nD:\r\nCD \\DOCS\r\n"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(world.work() / "PATHKITE.DRV"));
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

// Directories whose paths are too long for a line of GO.BAT are passed
// over and said in one line, whether or not standard error is a terminal.
TEST(UpdateTooLong, DirectoriesTooLongForGoBatAreSaidInOneLine) {
  struct Case {
    int too_long;
    const char* err;
  };
  for (const Case c : {Case{0, ""}, Case{1, "pathkite: 1 directory passed over: its path is too long for a line of GO.BAT\n"},
                       Case{3, "pathkite: 3 directories passed over: their paths are too long for a line of GO.BAT\n"}}) {
    World world;
    // Each long item: D:\ and 9,000 letters, past the longest item kept.
    world.fake_scanner("FAKE", "i=0; while [ $i -lt " + std::to_string(c.too_long) +
                                   " ]; do printf 'D:\\\\'; head -c 9000 /dev/zero | tr '\\000' P; "
                                   "printf '\\r\\n'; i=$((i+1)); done; printf 'D:\\\\REAL\\r\\n'");
    world.save_settings("LD\r\nT:\\FAKE\r\nD\r\n");
    const UpdateResult update = run_update(world, world.dosdrives());
    EXPECT_EQ(update.status.code, 0) << c.too_long;
    EXPECT_EQ(update.err, c.err) << c.too_long;
    EXPECT_EQ(file_bytes(world.work() / "GO.BAT"),
              test::kGoBatHead + ":REAL\r\nD:\r\nCD \\REAL\r\nGOTO END\r\n" + test::kGoBatTrailer)
        << c.too_long;
  }
}

// Names that DOS cannot carry, which the scanners leave out, are counted in
// one line by --update and on row 20 of the menu's success screen, for
// either scanner.
TEST(UpdatePassedOver, NamesThatTheScannersLeaveOutAreSaidInOneLine) {
  for (const char* scanner : {"LD", "CHKDSK"}) {
    SCOPED_TRACE(scanner);
    World world;
    World::make_dirs(world.d(), {"KEPT", "trailing ", "\xe6\x97\xa5\xe6\x9c\xac", "KEPT/END"});
    world.save_settings(std::string(scanner) + "\r\nT:\\BIN\r\nD\r\n");
    const UpdateResult update = run_update(world, world.dosdrives());
    EXPECT_EQ(update.status.code, 0);
    EXPECT_EQ(update.err,
              "pathkite: 3 names passed over: DOS cannot carry them (a character outside code page 437 or a control "
              "character, a blank at the end, a label of GO.BAT's own)\n");
    EXPECT_NE(file_bytes(world.work() / "GO.BAT").find(":KEPT\r\n"), std::string::npos);

    PtySession s(world.launch());
    ASSERT_TRUE(main_menu_ready(s));
    s.send("1");
    ASSERT_TRUE(shows(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
    EXPECT_TRUE(has_text(s, 20, 20, "3 Names Passed Over: DOS Cannot Carry Them", kYellow, kRed));
    s.send(" ");
    ASSERT_TRUE(main_menu_ready(s));
    EXPECT_TRUE(exits_through_the_menu(s));
  }
}

// Paths too long and names left out together are one line, not two.
TEST(UpdatePassedOver, PathsTooLongAndNamesLeftOutShareTheirLine) {
  World world;
  world.fake_scanner("FAKE", "printf 'D:\\\\'; head -c 9000 /dev/zero | tr '\\000' P; printf '\\r\\n'; "
                             "printf 'D:\\\\REAL\\r\\n\\r\\n     2 directories\\r\\n     2 names passed over\\r\\n'");
  world.save_settings("LD\r\nT:\\FAKE\r\nD\r\n");
  const UpdateResult update = run_update(world, world.dosdrives());
  EXPECT_EQ(update.status.code, 0);
  EXPECT_EQ(update.err,
            "pathkite: 3 passed over: 1 directory whose path is too long for a line of GO.BAT, and 2 names that DOS "
            "cannot carry (a character outside code page 437 or a control character, a blank at the end, a label of "
            "GO.BAT's own)\n");
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), test::go_bat_text(":REAL\r\nD:\r\nCD \\REAL\r\nGOTO END\r\n"));
}

// Progress: on a terminal the drive and the count while the scan runs, and
// a last line with the total; on a pipe, or with --quiet, nothing.
// A start-up directory that its group or others may write is named in one
// line, by its DOS and its host name, and GO.BAT is written all the same.
TEST(UpdateWarning, NamesAStartUpDirectoryThatOthersThanItsOwnerMayWrite) {
  struct Case {
    fs::perms mode;
    bool warned;
  };
  using fs::perms;
  const Case cases[] = {
      {perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec, false},
      {perms::owner_all, false},
      {perms::owner_all | perms::group_all | perms::others_read | perms::others_exec, true},
      {perms::owner_all | perms::group_read | perms::group_exec | perms::others_all, true},
      {perms::owner_all | perms::group_all | perms::others_all | perms::sticky_bit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    World world;
    World::make_dirs(world.d(), {"DOCS"});
    world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
    fs::permissions(world.work(), c.mode);
    const UpdateResult update = run_update(world, world.dosdrives());
    fs::permissions(world.work(), perms::owner_all);
    const std::string warning = "pathkite: warning: the start-up directory C:\\WORK (" + world.work().string() +
                                ") may be written by its group or by others, who can then rewrite GO.BAT: make it "
                                "writable by its owner only (chmod go-w)\n";
    EXPECT_EQ(update.status.code, 0);
    EXPECT_EQ(update.err, c.warned ? warning : "");
    EXPECT_NE(file_bytes(world.work() / "GO.BAT").find(":DOCS\r\n"), std::string::npos);
  }
}

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS"});
    world_.save_settings(GatedScanner::kSettings);
  }
  Launch update_launch(std::vector<std::string> args) const {
    Launch launch = world_.launch();
    launch.program = "pathkite";
    launch.args = std::move(args);
    return launch;
  }

  World world_;
  GatedScanner scanner_{world_};
};

TEST_F(Progress, OnATerminalShowsTheDriveTheCountAndTheTotal) {
  PtySession s(update_launch({"--update"}));
  ASSERT_TRUE(scanner_.waiting(world_));
  ASSERT_TRUE(shows(s, 1, 1, "pathkite: scanning drive D:  1 directory"));
  EXPECT_EQ(s.row_text(2), std::string(80, ' ')) << "redrawn in place";
  scanner_.open();
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  const std::string last = s.row_text(1);
  EXPECT_TRUE(last.starts_with("pathkite: GO.BAT written: 2 directories in ")) << last;
  EXPECT_NE(last.find(" s"), std::string::npos) << last;
  EXPECT_EQ(s.row_text(2), std::string(80, ' '));
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"),
            test::kGoBatHead + GatedScanner::kBlocks + test::kGoBatTrailer);
}

TEST_F(Progress, QuietOnATerminalShowsNothing) {
  PtySession s(update_launch({"--update", "--quiet"}));
  ASSERT_TRUE(scanner_.waiting(world_));
  s.settle();
  scanner_.open();
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(s.bytes_read(), 0u) << s.screen_text();
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"),
            test::kGoBatHead + GatedScanner::kBlocks + test::kGoBatTrailer);
}

TEST_F(Progress, OnAPipeNothingButErrors) {
  PipedRun run("pathkite", {"--update"}, world_.work(), world_.dosdrives());
  ASSERT_TRUE(scanner_.waiting(world_));
  // Long enough for a few redraws, had there been any.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  scanner_.open();
  const std::optional<ExitStatus> status = run.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(run.out(), "");
}

}  // namespace
}  // namespace pk::e2e::flows
