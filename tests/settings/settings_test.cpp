/*
 * Checks how the scanner choice, the path and the drive letters are read from PATHKITE.SET and
 * written back, and when the notice about a bad or missing file appears. Load tests write exact
 * bytes into the start-up directory, queue a key in case the notice waits for one, and compare the
 * values, the tone, the screen and the armed trap entry. Loading changes the caller's strings in
 * place, so what they held before the call matters. Save tests read the bytes back from the host,
 * and two of them run on a full disk to see that the old file survives.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "dos/field_reader.h"
#include "settings/setup_context.h"
#include "support/tiny_disk.h"

namespace pk::settings {
namespace {

using pk::test::has_text;
using test_support::SetupContext;
using namespace std::string_literals;

const pk::test::Tone kNoticeTone{600, 5};

struct LoadCase {
  const char* what;
  // An absent file and an empty one both give the notice and no values, but only the existing file
  // arms the trap and leaves a lock file, so the table has to tell them apart.
  std::optional<std::string> file;  // none: no settings file
  std::string choice, path, drives;
  // Decides the tone, the use of the queued key and the heading on row 8 together.
  bool notice;
};

class LoadSettings : public ::testing::TestWithParam<LoadCase> {};

// By the table below, the notice stays away when the choice is LD or CHKDSK in capitals, the path
// is not empty, and the drives are a lone star or capital letters, repeats allowed. Values that
// break a rule are still handed back as read: "ld" arrives as "ld", together with the notice.
TEST_P(LoadSettings, GivesTheValuesAndShowsTheNoticeWhenARuleFails) {
  const LoadCase& c = GetParam();
  SetupContext s;
  if (c.file) pk::test::write_host_file(s.work("PATHKITE.SET"), *c.file);
  // A key for the notice, should it wait for one.
  s.t.device.text("x");
  std::string choice, path, drives;
  load_settings(*s.t.ctx, s.start_dir, choice, path, drives);

  EXPECT_EQ(choice, c.choice);
  EXPECT_EQ(path, c.path);
  EXPECT_EQ(drives, c.drives);
  const bool notice_tone = std::count(s.t.device.tones.begin(), s.t.device.tones.end(), kNoticeTone);
  EXPECT_EQ(notice_tone, c.notice);
  // The key is used up only if the notice took it. Without the notice it stays in the script, so
  // script_done() must be false.
  EXPECT_EQ(s.t.device.script_done(), c.notice) << "the notice waits for one key";
  EXPECT_EQ(has_text(s.t.screen, 8, 32, "IMPORTANT NOTICE", 14, 1), c.notice);
  // The entry armed for reading stays armed after the load returns; if there is no file, nothing
  // is armed at all.
  EXPECT_EQ(s.t.trap->armed(),
            c.file ? frame::TrapEntry::EndOfFile : frame::TrapEntry::None);
  // The lock file of the probe's scratch lock is kept beside PATHKITE.SET,
  // and made nowhere else.
  std::set<std::string> expected_files;
  if (c.file) expected_files = {"PATHKITE.SET", "PATHKITE.LCK"};
  EXPECT_EQ(s.work_files(), expected_files) << "no probe file left";
}

// Choice, path and drives, each ended by CR LF. Several cases append to it to see what further
// lines do.
const std::string kWorked = "LD\r\nC:\\NU\r\nCDF\r\n";

// Values are read in rounds of three, and a later round overwrites the earlier one. A fourth empty
// line therefore blanks the choice, and a fourth and fifth replace choice and path but leave
// "CDF". A comma ends a value as a line end does: "C:\NU,OLD" fills path and drives, which pushes
// "CDF" into the choice. LF alone ends nothing and is dropped, so the three lines join into one
// choice. Ctrl-Z ends the file, and blanks after the last line do not start another round.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, LoadSettings,
    ::testing::Values(
        LoadCase{"no file", std::nullopt, "", "", "", true},
        LoadCase{"worked example", kWorked, "LD", "C:\\NU", "CDF", false},
        LoadCase{"CHKDSK and all drives", "CHKDSK\r\nC:\\DOS\r\n*\r\n", "CHKDSK", "C:\\DOS", "*",
                 false},
        LoadCase{"empty file", "", "", "", "", true},
        LoadCase{"lower-case ld", "ld\r\nC:\\NU\r\nCDF\r\n", "ld", "C:\\NU", "CDF", true},
        LoadCase{"blanks around LD", "  LD  \r\nC:\\NU\r\nCDF\r\n", "LD", "C:\\NU", "CDF", false},
        LoadCase{"empty path line", "LD\r\n\r\nCDF\r\n", "LD", "", "CDF", true},
        LoadCase{"path line of blanks", "LD\r\n    \r\nCDF\r\n", "LD", "", "CDF", true},
        LoadCase{"one drive letter", "LD\r\nC:\\NU\r\nC\r\n", "LD", "C:\\NU", "C", false},
        LoadCase{"repeated drive letters", "LD\r\nC:\\NU\r\nCDC\r\n", "LD", "C:\\NU", "CDC", false},
        LoadCase{"lower-case drive", "LD\r\nC:\\NU\r\nc\r\n", "LD", "C:\\NU", "c", true},
        LoadCase{"digit drive", "LD\r\nC:\\NU\r\n1\r\n", "LD", "C:\\NU", "1", true},
        LoadCase{"star among letters", "LD\r\nC:\\NU\r\nC*\r\n", "LD", "C:\\NU", "C*", true},
        LoadCase{"blank among letters", "LD\r\nC:\\NU\r\nC D\r\n", "LD", "C:\\NU", "C D", true},
        LoadCase{"digits among letters", "LD\r\nC:\\NU\r\nC1D2\r\n", "LD", "C:\\NU", "C1D2", true},
        LoadCase{"empty drive line", "LD\r\nC:\\NU\r\n\r\n", "LD", "C:\\NU", "", true},
        LoadCase{"only CHKDSK", "CHKDSK\r\n", "CHKDSK", "", "", true},
        LoadCase{"two lines", "LD\r\nC:\\NU\r\n", "LD", "C:\\NU", "", true},
        LoadCase{"fourth empty line", kWorked + "\r\n", "", "C:\\NU", "CDF", true},
        LoadCase{"second full pass replaces all three",
                 kWorked + "CHKDSK\r\nC:\\DOS\r\n*\r\n", "CHKDSK", "C:\\DOS", "*", false},
        LoadCase{"fourth and fifth lines", kWorked + "CHKDSK\r\nC:\\DOS\r\n", "CHKDSK",
                 "C:\\DOS", "CDF", false},
        LoadCase{"comma in the path line", "LD\r\nC:\\NU,OLD\r\nCDF\r\n", "CDF", "C:\\NU", "OLD",
                 true},
        LoadCase{"Ctrl-Z after line 3", kWorked + "\x1a" "JUNK\r\n", "LD", "C:\\NU", "CDF", false},
        LoadCase{"blanks after the last line", kWorked + "   ", "LD", "C:\\NU", "CDF", false},
        LoadCase{"lines ended by LF alone", "LD\nC:\\NU\nCDF\n", "LDC:\\NUCDF", "", "", true},
        LoadCase{"missing last line end", "LD\r\nC:\\NU\r\nCDF", "LD", "C:\\NU", "CDF", false}));

TEST(LoadSettingsValues, ValuesFromBeforeStayWhenTheFileIsShort) {
  SetupContext s;
  pk::test::write_host_file(s.work("PATHKITE.SET"), "LD\r\n");
  s.t.device.text("x");
  // The file holds a single line, so only the choice is replaced; the other two must keep these
  // values instead of being cleared.
  std::string choice = "old", path = "C:\\OLD", drives = "Q";
  load_settings(*s.t.ctx, s.start_dir, choice, path, drives);
  EXPECT_EQ(choice, "LD");
  EXPECT_EQ(path, "C:\\OLD");
  EXPECT_EQ(drives, "Q");
}

TEST(LoadSettingsValues, AStaleProbeFileDoesNotMakeAMissingFileLookPresent) {
  SetupContext s;
  // The text would pass for a "yes" from the probe if it were read before being replaced. The
  // checks below want the file gone and the load treated as one without settings.
  pk::test::write_host_file(s.work("--------.---"), "Y \r\n");
  s.t.device.text("x");
  std::string choice, path, drives;
  load_settings(*s.t.ctx, s.start_dir, choice, path, drives);
  EXPECT_EQ(std::count(s.t.device.tones.begin(), s.t.device.tones.end(), kNoticeTone), 1);
  EXPECT_EQ(s.t.trap->armed(), frame::TrapEntry::None);
  EXPECT_TRUE(s.work_files().empty());
}

// What is no file is not a settings file: the notice, as for a missing one.
TEST(LoadSettingsValues, ADirectoryOrADanglingLinkNamedPATHKITESETGivesTheNotice) {
  for (const bool directory : {true, false}) {
    SCOPED_TRACE(directory ? "a directory" : "a dangling link");
    SetupContext s;
    if (directory) {
      std::filesystem::create_directories(s.work("PATHKITE.SET"));
    } else {
      std::filesystem::create_symlink(s.work("GONE"), s.work("PATHKITE.SET"));
    }
    s.t.device.text("x");
    std::string choice, path, drives;
    load_settings(*s.t.ctx, s.start_dir, choice, path, drives);
    EXPECT_TRUE(has_text(s.t.screen, 8, 32, "IMPORTANT NOTICE", 14, 1));
    EXPECT_EQ(s.t.trap->armed(), frame::TrapEntry::None);
    // Just the planted entry is left. No PATHKITE.LCK appears, unlike after a load from a regular
    // file.
    EXPECT_EQ(s.work_files(), std::set<std::string>{"PATHKITE.SET"});
  }
}

// A FIFO or a device in the place of the file: the open neither waits nor
// reads for ever; it fails, and with nothing armed the report ends it.
TEST(LoadSettingsValues, AFifoOrADeviceNamedPATHKITESETEndsWithTheReportAndNeverWaits) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
    SetupContext s;
    if (fifo) {
      // Nothing ever opens the other end, so an ordinary blocking open for reading would hang the
      // test here.
      ASSERT_EQ(::mkfifo(s.work("PATHKITE.SET").c_str(), 0600), 0);
    } else {
      // This device yields bytes without end, so a reader looking for the end of the file would
      // never finish.
      std::filesystem::create_symlink("/dev/zero", s.work("PATHKITE.SET"));
    }
    std::string choice, path, drives;
    EXPECT_THROW(load_settings(*s.t.ctx, s.start_dir, choice, path, drives), frame::ProgramEnd);
    // The message is looked for two rows above the place where the ending program leaves the
    // cursor, anywhere in that row.
    EXPECT_NE(pk::test::row_text(s.t.screen, s.t.screen.cursor_row() - 2).find("Path/File access error"),
              std::string::npos);
  }
}

// However long a line of the file, a value keeps a bounded part of it.
TEST(LoadSettingsValues, AValueIsBoundedWhateverTheFileHolds) {
  SetupContext s;
  // The path line is far longer than a value may be. Its surplus has to be read and dropped, not
  // carried into the next value, or the drives would not come out as "C".
  pk::test::write_host_file(s.work("PATHKITE.SET"), "LD\r\n" + std::string(4'000'000, 'A') + "\r\nC\r\n");
  s.t.device.text("x");
  std::string choice, path, drives;
  load_settings(*s.t.ctx, s.start_dir, choice, path, drives);
  EXPECT_EQ(choice, "LD");
  EXPECT_EQ(path, std::string(dos::FieldReader::kLongestValue, 'A'));
  EXPECT_EQ(drives, "C");
}

TEST(ImportantNotice, DrawsTheBluePanelTheToneAndTheTextsThenTakesOneKey) {
  pk::test::TestContext t;
  // An extended key counts as one key press, so the arrow alone must dismiss the notice.
  t.device.idle(2).ext(screen::keys::kUp);
  show_important_notice(t.screen);
  EXPECT_TRUE(t.device.script_done());
  EXPECT_EQ(t.device.tones, (std::vector<pk::test::Tone>{kNoticeTone}));
  EXPECT_TRUE(has_text(t.screen, 3, 30, "THE PATHKITE PROGRAM", 15, 1));
  EXPECT_TRUE(has_text(t.screen, 5, 10, std::string(62, '\xdc'), 14, 1));
  // One column in from each end of the edge above: the edge covers columns 10 to 71, this row 11
  // to 70.
  EXPECT_TRUE(has_text(t.screen, 7, 11, std::string(60, '\xdb'), 1, 1));
  struct Line {
    int row, col, fg;
    std::string text;
  };
  for (const Line& line : {Line{8, 32, 14, "IMPORTANT NOTICE"},
                           Line{11, 19, 15, "Please run the Setup/Configuration Program"},
                           Line{13, 16, 15, "before attempting to create or update the GO.BAT"},
                           Line{15, 18, 15, "file. The Setup/Configuration Program may be"},
                           Line{17, 21, 15, "accessed from the Main Menu (Option 2)."},
                           Line{20, 27, 10, "Press any key to continue."}})
    EXPECT_TRUE(has_text(t.screen, line.row, line.col, line.text, line.fg, 1));
  // Only the title and the panel: rows 23 to 25 stay blank blue.
  EXPECT_TRUE(has_text(t.screen, 23, 1, std::string(80, ' '), 15, 1));
}

// The choice is both input and output of a save: LD and CHKDSK overwrite it with their name, Keep
// leaves and writes what it held.
struct SaveCase {
  SetupAnswer answer;
  std::string choice_before, path, drives;
  std::string choice_after, bytes;
};

TEST(SaveSettings, WritesTheThreeLinesAsTheyStand) {
  // Saving writes the values without judging them. The comma gets no quotes, and three empty
  // values still give three line ends, 6 bytes in all.
  for (const SaveCase& c : {
           SaveCase{SetupAnswer::LD, "CHKDSK", "C:\\NU", "CDF", "LD", "LD\r\nC:\\NU\r\nCDF\r\n"},
           SaveCase{SetupAnswer::CHKDSK, "", "C:\\DOS", "*", "CHKDSK", "CHKDSK\r\nC:\\DOS\r\n*\r\n"},
           SaveCase{SetupAnswer::Keep, "weird,text", "\\", "C", "weird,text", "weird,text\r\n\\\r\nC\r\n"},
           SaveCase{SetupAnswer::Keep, "", "", "", "", "\r\n\r\n\r\n"},
       }) {
    SetupContext s;
    // An older, longer file is replaced whole.
    pk::test::write_host_file(s.work("PATHKITE.SET"), std::string(100, 'X') + "\r\n");
    std::string choice = c.choice_before;
    save_settings(*s.t.ctx, s.start_dir, choice, c.path, c.drives, c.answer);
    EXPECT_EQ(choice, c.choice_after);
    EXPECT_EQ(pk::test::read_host_file(s.work("PATHKITE.SET")), c.bytes);
    // No lock file or other helper file may be left beside the settings after a save.
    EXPECT_EQ(s.work_files(), std::set<std::string>{"PATHKITE.SET"});
  }
}

TEST(SaveSettings, WorkedExampleIsSixteenBytesAndLoadsBack) {
  SetupContext s;
  std::string choice;
  save_settings(*s.t.ctx, s.start_dir, choice, "C:\\NU", "CDF", SetupAnswer::LD);
  const std::string bytes = pk::test::read_host_file(s.work("PATHKITE.SET"));
  // 2 + 5 + 3 characters and three line ends of 2 bytes make the 16. Spelled in hex, the
  // expectation pins the CR LF pairs and the backslash byte for byte.
  const unsigned char expected[] = {0x4C, 0x44, 0x0D, 0x0A, 0x43, 0x3A, 0x5C, 0x4E,
                                    0x55, 0x0D, 0x0A, 0x43, 0x44, 0x46, 0x0D, 0x0A};
  EXPECT_EQ(bytes, std::string(std::begin(expected), std::end(expected)));

  std::string loaded_choice, path, drives;
  load_settings(*s.t.ctx, s.start_dir, loaded_choice, path, drives);
  EXPECT_EQ(loaded_choice, "LD");
  EXPECT_EQ(path, "C:\\NU");
  EXPECT_EQ(drives, "CDF");
  // No tone means that loading accepted the saved file without the notice, for which no key is
  // queued here.
  EXPECT_TRUE(s.t.device.tones.empty());
}

TEST(SaveSettings, InARootTheNameHasTwoBackslashes) {
  SetupContext s;
  std::string choice = "LD";
  // This directory already ends in a backslash. The file must still land in the root of drive C:,
  // although the current directory is C:\WORK.
  save_settings(*s.t.ctx, gobat::StartDirectory("C:\\"), choice, "C:\\NU", "C", SetupAnswer::Keep);
  EXPECT_EQ(pk::test::read_host_file(s.t.host('C', "PATHKITE.SET")), "LD\r\nC:\\NU\r\nC\r\n");
}

// Returns a sorted set, so the order in which the host lists the directory does not affect the
// comparison.
std::set<std::string> files_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// The member order matters: program is built from device and from the disk's path, and screen and
// trap refer into program. Destruction runs the other way, so the program is gone before the disk.
struct FullDiskSave {
  pk::test::TinyDisk disk{"size=12k"};
  pk::test::ScriptedDevice device;
  driver::Program program{device, {dos::DriveTable::parse("C=" + disk.path().string()), disk.path().string(), {}}};
  screen::Screen& screen = program.screen;
  frame::ErrorTrap& trap = program.trap;
  const std::string old_file = "CHKDSK\r\nC:\\DOS\r\n*\r\n";

  // Returns false if the small disk could not be mounted, and the tests then skip instead of
  // failing. It has to run before save().
  bool ready() {
    if (!disk.mounted()) return false;
    program.values.drive_ok = 1;
    pk::test::write_host_file(disk.path() / "PATHKITE.SET", old_file);
    // Comes last, since the old settings file needs room of its own before the rest of the disk is
    // used up.
    disk.fill();
    return true;
  }
  // The status with which saving ended the program, or -1.
  int save() {
    std::string choice = "LD";
    try {
      // The new contents come to 4 + 205 + 8 = 217 bytes against 19 in the old file, so the save
      // needs more than the old file held.
      save_settings(program.ctx, gobat::StartDirectory("C:\\"), choice, "C:\\" + std::string(200, 'N'), "CDEFGH", SetupAnswer::LD);
    } catch (const frame::ProgramEnd& end) {
      return end.status;
    }
    return -1;
  }
};

TEST(SaveSettingsOnAFullDisk, KeepsTheOldFileAndEndsWithDiskFull) {
  FullDiskSave f;
  if (!f.ready()) GTEST_SKIP() << "cannot mount a small file system here";
  // An armed end-of-file entry does not catch a full disk: the program ends with status 1 and the
  // message on row 1.
  f.trap.arm(frame::TrapEntry::EndOfFile);
  EXPECT_EQ(f.save(), 1);
  EXPECT_EQ(pk::test::read_host_file(f.disk.path() / "PATHKITE.SET"), f.old_file);
  // No half-written new file may remain next to the old one.
  EXPECT_EQ(files_in(f.disk.path()), (std::set<std::string>{"FILLER", "PATHKITE.SET"}));
  EXPECT_EQ(pk::test::row_text(f.screen, 1, 1, 9), "Disk full");
}

TEST(SaveSettingsOnAFullDisk, UnderADriveEntryShowsTheDiskSpaceScreen) {
  FullDiskSave f;
  if (!f.ready()) GTEST_SKIP() << "cannot mount a small file system here";
  // With this entry armed the same failure leads to a screen that beeps once, takes the queued key
  // and ends the program with status 0.
  f.trap.arm(frame::TrapEntry::DriveSkip);
  f.device.text("x");
  EXPECT_EQ(f.save(), 0);
  EXPECT_EQ(pk::test::read_host_file(f.disk.path() / "PATHKITE.SET"), f.old_file);
  EXPECT_EQ(files_in(f.disk.path()), (std::set<std::string>{"FILLER", "PATHKITE.SET"}));
  EXPECT_EQ(pk::test::count_error_beeps(f.device.tones), 1);
}

}  // namespace
}  // namespace pk::settings
