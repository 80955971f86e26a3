/*
 * Drives the error trap through its four entries (None, EndOfFile, DriveSkip and DriveAdvance) by
 * running steps that throw DosError and watching what comes back. A step's failure either is
 * absorbed, so that run returns, or ends the program as a ProgramEnd carrying a status. The trap
 * shares the current drive text and the drive_ok flag with its caller, and the tests read both
 * after a run to see what it decided. The later tests check the disk space screen, the fatal
 * report and the message table that those endings rely on.
 */
#include "frame/error_trap.h"

#include <gtest/gtest.h>

#include "frame/look.h"
#include "support/scripted_device.h"

namespace pk::frame {
namespace {

using dos::DosError;
namespace err = dos::err;

// Member order matters: members are built in the order they are declared, and trap is given the
// screen, drive text and flag above it, as screen is given the device. drive_ok starts at 1 so
// that a 0 seen later must have been written by the trap.
struct Trap {
  test::ScriptedDevice device;
  screen::Screen screen{device};
  std::string current_drive;
  std::int16_t drive_ok = 1;
  ErrorTrap trap{screen, current_drive, drive_ok};
};

// Only the number decides how the trap reacts; the action and path are the same for each failure
// made here.
DosError failure(int number) { return DosError(number, "changing to", "Q:\\"); }

// Runs a failing step under an entry; the status with which the program
// ended, or -1 when it did not end.
int status_after(Trap& t, TrapEntry entry, int number) {
  t.trap.arm(entry);
  try {
    t.trap.run([&] { throw failure(number); });
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  // Reached when run returned normally, that is, when the entry absorbed the failure. The endings
  // tested here carry 0 or 1, so -1 cannot be mistaken for one of them.
  return -1;
}

TEST(ErrorTrap, NothingArmedEndsWithTheFatalReport) {
  // One number for each kind of handling that some entry has: end of file, unreachable drive and
  // full disk. With nothing armed all three end with status 1.
  for (int number : {err::kInputPastEnd, err::kPathNotFound, err::kDiskFull}) {
    Trap t;
    EXPECT_EQ(status_after(t, TrapEntry::None, number), 1) << number;
  }
}

TEST(ErrorTrap, EndOfFileEntryContinuesOnlyAfterReadingPastTheEnd) {
  Trap t;
  std::string value = "kept";
  t.trap.arm(TrapEntry::EndOfFile);
  bool next_step_ran = false;
  t.trap.run([&] {
    // The throw abandons the rest of the step, so the assignment below it does not happen and
    // value stays "kept". The trap resumes after the failed step, not inside it.
    throw DosError(err::kInputPastEnd, "reading", "C:\\PATHKITE.SET");
    value = "changed";
  });
  // Uses the same trap without arming it again: an absorbed failure must leave it able to run the
  // next step.
  t.trap.run([&] { next_step_ran = true; });
  EXPECT_EQ(value, "kept");
  EXPECT_TRUE(next_step_ran);

  // A fresh trap gives a blank screen with the cursor at the top, so the report's message is
  // expected from row 1, column 1.
  Trap other;
  EXPECT_EQ(status_after(other, TrapEntry::EndOfFile, err::kDiskFull), 1);
  EXPECT_EQ(test::row_text(other.screen, 1, 1, 9), "Disk full");
}

TEST(ErrorTrap, DriveSkipClearsTheFlagForAnUnreachableDrive) {
  for (int number : {err::kPathNotFound, err::kDiskNotReady}) {
    Trap t;
    EXPECT_EQ(status_after(t, TrapEntry::DriveSkip, number), -1);
    EXPECT_EQ(t.drive_ok, 0);
  }
  // Reading past the end belongs to the other entry, so under DriveSkip it is fatal.
  Trap t;
  EXPECT_EQ(status_after(t, TrapEntry::DriveSkip, err::kInputPastEnd), 1);
  EXPECT_EQ(test::row_text(t.screen, 1, 1, 22), "Input past end of file");
}

TEST(ErrorTrap, DriveAdvanceRetriesOnTheNextDriveUntilOneAnswers) {
  Trap t;
  t.trap.arm(TrapEntry::DriveAdvance);
  t.trap.reset_drive_texts();
  // The position in the drive list and current_drive move together here. After three reads the
  // current drive is E: and the next text to be read is F:, which is where the trap goes on after
  // a failure.
  t.current_drive = t.trap.next_drive_text();  // C:
  t.current_drive = t.trap.next_drive_text();  // D:
  t.current_drive = t.trap.next_drive_text();  // E:
  std::vector<std::string> tried;
  // The trap runs the whole step again after each advance, so the step has to read current_drive
  // anew each time. E: fails, F: fails, G: answers and the run returns.
  t.trap.run([&] {
    tried.push_back(t.current_drive);
    if (t.current_drive != "G:") throw failure(err::kPathNotFound);
  });
  EXPECT_EQ(tried, (std::vector<std::string>{"E:", "F:", "G:"}));
  // The flag stays 1 because a drive answered in the end, however many failed before it. The
  // retries used up the list as far as G:, so the next text is H:.
  EXPECT_EQ(t.drive_ok, 1);
  EXPECT_EQ(t.trap.next_drive_text(), "H:");
}

TEST(ErrorTrap, DriveAdvanceStopsAtZ) {
  Trap t;
  t.trap.arm(TrapEntry::DriveAdvance);
  t.trap.reset_drive_texts();
  t.current_drive = t.trap.next_drive_text();
  int tries = 0;
  // Each try fails, so the trap moves on from C: until the current drive is Z:. There it gives up
  // and clears drive_ok instead of asking the list for a text after Z:.
  t.trap.run([&] {
    ++tries;
    throw failure(err::kDiskNotReady);
  });
  EXPECT_EQ(tries, 24);  // C: to Z:
  EXPECT_EQ(t.current_drive, "Z:");
  EXPECT_EQ(t.drive_ok, 0);
}

TEST(ErrorTrap, FailureWhileTheTrapIsAtWorkIsFatal) {
  Trap t;
  t.trap.arm(TrapEntry::DriveAdvance);
  // The read position is past Z: while the current drive is not Z:.
  for (int i = 0; i < 24; ++i) t.trap.next_drive_text();
  t.current_drive = "Y:";
  EXPECT_THROW(t.trap.run([&] { throw failure(err::kPathNotFound); }), ProgramEnd);
}

TEST(ErrorTrap, DriveListIsCToZAndStartsAgainWhenReset) {
  Trap t;
  std::string all;
  for (int i = 0; i < 24; ++i) all += t.trap.next_drive_text();
  EXPECT_EQ(all, "C:D:E:F:G:H:I:J:K:L:M:N:O:P:Q:R:S:T:U:V:W:X:Y:Z:");
  // The list does not wrap by itself: the 25th read throws until reset_drive_texts puts the
  // position back at C:.
  EXPECT_THROW(t.trap.next_drive_text(), DosError);
  t.trap.reset_drive_texts();
  EXPECT_EQ(t.trap.next_drive_text(), "C:");
}

TEST(ErrorTrap, DiskFullUnderTheDriveEntriesShowsTheDiskSpaceScreen) {
  for (TrapEntry entry : {TrapEntry::DriveSkip, TrapEntry::DriveAdvance}) {
    Trap t;
    // The key arrives only after two idle turns, so the screen has to wait for it. script_done
    // below then shows that the key was taken.
    t.device.idle(2).text("q");
    t.trap.arm(entry);
    bool screen_seen = false;
    try {
      t.trap.run([&] { throw failure(err::kDiskFull); });
    } catch (const ProgramEnd& end) {
      // Leaving through the disk space screen ends with status 0, unlike the fatal report, which
      // ends with 1.
      EXPECT_EQ(end.status, 0);
      screen_seen = true;
    }
    EXPECT_TRUE(screen_seen);
    EXPECT_TRUE(t.device.script_done());
    EXPECT_EQ(test::count_error_beeps(t.device.tones), 1);
    // The screen was cleared to blue after the key.
    EXPECT_EQ(t.screen.cell(8, 37).ch, ' ');
    EXPECT_EQ(t.screen.cell(8, 37).bg, 1);
    EXPECT_EQ(t.screen.cell(1, 1).bg, 1);
  }
}

TEST(ErrorTrap, DiskSpaceScreenTexts) {
  Trap t;
  frame::draw_panel(t.screen, 1, 1);
  // Stop at the key wait to look at the screen.
  EXPECT_THROW(frame::show_disk_space_error(t.screen), test::ScriptExhausted);
  using test::has_text;
  // Foreground 31 is bright white, 15, plus 16 for blinking.
  EXPECT_TRUE(has_text(t.screen, 8, 37, "ERROR!", 31, 1));
  EXPECT_TRUE(has_text(t.screen, 10, 28, "INSUFFICIENT DISK SPACE!", 15, 1));
  EXPECT_TRUE(has_text(t.screen, 13, 16, "This program requires free disk space to create", 14, 1));
  EXPECT_TRUE(has_text(t.screen, 14, 16, "the GO.BAT file and certain temporary files that", 14, 1));
  EXPECT_TRUE(has_text(t.screen, 15, 16, "are used by the program. Please increase free", 14, 1));
  EXPECT_TRUE(has_text(t.screen, 16, 16, "disk space by approximately 10 Kb and try running", 14, 1));
  EXPECT_TRUE(has_text(t.screen, 17, 16, "this program again.", 14, 1));
  EXPECT_TRUE(has_text(t.screen, 20, 26, "Press any key to exit to DOS", 10, 1));
}

TEST(ErrorTrap, FatalReportStartsOnANewLineAndSaysWhere) {
  Trap t;
  t.screen.set_colour(7, 0);
  // Leaves the cursor in the middle of a row, behind "abc", so the report has to move to row 13,
  // column 1 by itself and must not write over the text already there.
  t.screen.move_cursor(12, 40);
  t.screen.write_text("abc");
  try {
    frame::fatal_error_report(t.screen, DosError(err::kPermissionDenied, "writing", "C:\\GO.BAT"));
    FAIL() << "the report returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(test::row_text(t.screen, 12, 40, 3), "abc");
  EXPECT_EQ(test::row_text(t.screen, 13, 1, 17), "Permission denied");
  // The text is 23 characters long; the 24th, a blank, shows that nothing follows the path.
  EXPECT_EQ(test::row_text(t.screen, 14, 1, 24), "while writing C:\\GO.BAT ");
  EXPECT_EQ(t.screen.cursor_row(), 15);
}

TEST(ErrorTrap, MessagesOfTheErrorNumbers) {
  // Pins number and wording together, since these texts are what the fatal report shows to the
  // user.
  const std::pair<int, const char*> cases[] = {
      {5, "Illegal function call"}, {7, "Out of memory"},   {53, "File not found"},
      {57, "Device I/O error"},     {61, "Disk full"},      {62, "Input past end of file"},
      {64, "Bad file name"},        {67, "Too many files"}, {68, "Device unavailable"},
      {70, "Permission denied"},    {71, "Disk not ready"}, {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"}};
  for (const auto& [number, message] : cases) EXPECT_EQ(dos::error_message(number), message);
}

}  // namespace
}  // namespace pk::frame
