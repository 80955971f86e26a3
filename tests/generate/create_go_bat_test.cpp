/*
 * Runs Create/Update from setup check to finished GO.BAT, with fake scanners in place of LD and
 * CHKDSK. A run checks the setup, erases the old listing, scans either the listed drives or C: to
 * Z:, collects the scanners' output in TEMP.FIL and turns it into GO.BAT. The tests compare the
 * scanner calls, the file text, the recorded frames and the drives and directories left current.
 * Hooks on presented frames make a drive vanish or cut the work short at a known moment.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "process/signals.h"
#include "frame/error_trap.h"
#include "frame/look.h"
#include "generate/generate.h"
#include "generate/generate_fixture.h"
#include "screen/colours.h"
#include "support/go_bat_text.h"

namespace pk::generate {
namespace {

using Result = generate::CreateOutcome::Result;
using shell::Scanner;
using test::has_text;
using test::row_text;
using test::kFullBlock;
using namespace screen::colour;

// Names a directory that the fake scanners do not list, so any trace of it in a result comes from
// the old file.
const std::string kOldListing = "C:\\OLD\r\nDirectory C:\\OLD\r\n";

// Adds to the shared fixture the leftovers of an earlier run and readers for what this run
// produced.
struct Generating : test::GenerateContext {
  using GenerateContext::GenerateContext;

  void old_files() {
    test::write_host_file(start_file("TEMP.FIL"), kOldListing);
    test::write_host_file(start_file("GO.BAT"), "OLD\r\n");
  }
  std::string go_bat() const { return test::read_host_file(start_file("GO.BAT")); }

  // The drive texts that row 12 showed, in order, each once per stretch,
  // up to the completion text.
  std::vector<std::string> drives_shown() const {
    // Successive frames with the same drive count once, but a drive that comes back after another
    // one would be listed again. The label has 26 characters from column 27, which puts the drive
    // text at column 53.
    std::vector<std::string> shown;
    for (const auto& frame : device.frames) {
      if (row_text(frame, 12, 27, 26) != "Currently Scanning Drive: ") continue;
      const std::string drive = row_text(frame, 12, 53, 2);
      if (shown.empty() || shown.back() != drive) shown.push_back(drive);
    }
    return shown;
  }
};

// The blocks that the fake scanners' listings give for a drive.
std::string blocks_for(char drive) {
  // Two blocks for each drive, the root and DOS. For C the labels are ":\" and ":DOS", and each
  // block changes to drive C:, then to its directory, then jumps to END.
  const std::string d(1, drive);
  return ":\\\r\n" + d + ":\r\nCD \\\r\nGOTO END\r\n:DOS\r\n" + d + ":\r\nCD \\DOS\r\nGOTO END\r\n";
}

// Joins the blocks in the order given, so comparing with it also checks the order of the scan and
// any repeats.
std::string go_bat_for(std::string_view drives) {
  std::string blocks;
  for (char d : drives) blocks += blocks_for(d);
  return test::go_bat_text(blocks);
}

std::vector<std::string> roots_of(std::string_view drives) {
  std::vector<std::string> roots;
  for (char d : drives) roots.push_back(std::string(1, d) + ":\\");
  return roots;
}

// One setup that must be turned down, with the result that tells an incomplete setup from a
// scanner that is not on the disk.
struct MissingSetup {
  Scanner variant;
  std::string drive_list;
  std::string scanner_path;
  bool scanner_present;
  generate::CreateOutcome::Result result;
};

// Both kinds of failure show the same screen; only the result differs. An empty drive list or an
// empty path counts as incomplete even though the scanner exists.
TEST(CreateGoBat, MissingSetupShowsTheErrorScreenAndTouchesNothing) {
  const MissingSetup cases[] = {
      {Scanner::LD, "", "C:\\NU", true, Result::SetupIncomplete},
      {Scanner::LD, "CD", "", true, Result::SetupIncomplete},
      {Scanner::LD, "CD", "C:\\NU", false, Result::ScannerNotFound},
      {Scanner::CHKDSK, "CD", "C:\\NU", false, Result::ScannerNotFound},
      {Scanner::CHKDSK, "", "", true, Result::SetupIncomplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive_list + "|" + c.scanner_path);
    Generating g;
    g.old_files();
    if (c.scanner_present) g.install_fake_scanner(c.variant);
    // Puts D: below its root, so that a scan started by mistake would show as a changed directory
    // on D:.
    std::filesystem::create_directories(g.host('D', "SUB"));
    g.dos->change_directory("D:\\SUB");
    g.device.text("x");
    EXPECT_EQ(g.create(c.variant, c.drive_list, c.scanner_path).result, c.result);

    EXPECT_TRUE(has_text(g.screen, 8, 37, "ERROR!", blinking(kYellow), kRed));
    EXPECT_TRUE(has_text(g.screen, 12, 16, "You must first run the Setup/Configuration Program", kBrightWhite, kRed));
    EXPECT_TRUE(has_text(g.screen, 14, 19, "to select Drive(s) and the LD or CHKDSK Path", kBrightWhite, kRed));
    EXPECT_TRUE(has_text(g.screen, 18, 20, "Press any key to return to the Main Menu", kLightGreen, kRed));
    // The generation screen's title starts at this cell, so a full block here means that screen
    // was not drawn over the panel.
    EXPECT_EQ(g.screen.cell(7, 28).ch, kFullBlock);
    EXPECT_EQ(g.device.tones, (std::vector<test::Tone>{{600, 3}, {500, 3}}));
    // The bell belongs to a completed scan; the error screen has just the two-tone beep.
    EXPECT_EQ(g.device.bells, 0);
    EXPECT_TRUE(g.device.script_done());

    // The old listing and the old GO.BAT must both survive, so the setup has to be checked before
    // anything is erased.
    EXPECT_EQ(test::read_host_file(g.start_file("TEMP.FIL")), kOldListing);
    EXPECT_EQ(g.go_bat(), "OLD\r\n");
    EXPECT_TRUE(g.scanner_runs().empty());
    EXPECT_EQ(g.dos->current_directory(), "C:\\WORK");
    EXPECT_EQ(g.dos->current_directory('D'), "D:\\SUB");
    EXPECT_FALSE(g.has_file("--------"));
  }
}

TEST(CreateGoBat, ListScanRunsTheScannerOnEveryListedDriveThatAnswers) {
  for (Scanner variant : {Scanner::LD, Scanner::CHKDSK}) {
    // Q: is not in the drive table (76); E:'s directory is gone (71).
    Generating g("CD", "E");
    g.old_files();
    g.install_fake_scanner(variant);
    std::filesystem::create_directories(g.host('D', "SUB"));
    g.dos->change_directory("D:\\SUB");
    g.device.text("x");
    // C: and D: answer, while Q: and E: fail their probe and are skipped. The order of the list is
    // kept, with the failures in between.
    g.create(variant, "CQED");

    EXPECT_EQ(g.scanner_runs(), roots_of("CD"));
    const std::string args = variant == Scanner::LD ? "" : "/v";
    EXPECT_EQ(g.scanner_args(), (std::vector<std::string>{args, args}));
    EXPECT_EQ(g.go_bat(), go_bat_for("CD"));
    // In a list scan the drive text appears only after the probe has passed, so Q: and E: are not
    // shown.
    EXPECT_EQ(g.drives_shown(), (std::vector<std::string>{"C:", "D:"}));
    EXPECT_FALSE(g.has_file("TEMP.FIL"));

    // The entry remains armed after the run. D: came last and answered, which leaves it as the
    // current drive text with the flag at 1.
    EXPECT_EQ(g.trap->armed(), frame::TrapEntry::DriveSkip);
    EXPECT_EQ(g.values.current_drive, "D:");
    EXPECT_EQ(g.values.drive_ok, 1);
    // The start drive and its directory are restored, but D: stays at the root, where the scan put
    // it, and does not go back to SUB.
    EXPECT_EQ(g.dos->current_drive(), 'C');
    EXPECT_EQ(g.dos->current_directory(), "C:\\WORK");
    EXPECT_EQ(g.dos->current_directory('D'), "D:\\");
  }
}

TEST(CreateGoBat, ADriveThatGoesAwayAfterItsProbeIsNotScannedAsAnother) {
  Generating g("CDE");
  g.install_fake_scanner(Scanner::LD);
  // D:'s directory goes once its probe has passed, as the drive command runs.
  g.device.on_present = [&](const screen::Grid& frame) {
    // In a list scan, the first frame with D: comes after the probe and before the drive command.
    // Removing the directory again on later frames does no harm.
    if (row_text(frame, 12, 53, 2) == "D:") std::filesystem::remove_all(g.host('D'));
  };
  g.device.text("x");
  g.create(Scanner::LD, "CDE");
  // If the failed change to D: were ignored, the scanner would run wherever the program stood and
  // add another root between C: and E:.
  EXPECT_EQ(g.scanner_runs(), roots_of("CE"));
  EXPECT_EQ(g.go_bat(), go_bat_for("CE"));
}

TEST(CreateGoBat, ListScanTakesLettersAsTheyStandRepeatsIncluded) {
  Generating g("CD");
  g.install_fake_scanner(Scanner::LD);
  g.device.text("x");
  // A: is not in the drive table and is skipped. D: is scanned twice, so its blocks appear twice
  // in GO.BAT as well.
  g.create(Scanner::LD, "DAD");
  EXPECT_EQ(g.scanner_runs(), roots_of("DD"));
  EXPECT_EQ(g.go_bat(), go_bat_for("DD"));
  EXPECT_EQ(g.values.current_drive, "D:");
}

// present lists the drives that answer, gone those in the table without a directory. shown holds
// the drive texts that appear, and at_bell the one still on the screen when the bell rings.
struct AllDrives {
  std::string present;
  std::string gone;  // host directory missing
  std::vector<std::string> shown;
  std::string at_bell;
};

TEST(CreateGoBat, AllDrivesScanVisitsCToZOnceEach) {
  // In this scan the text is shown before the probe and is not redrawn when the trap advances.
  // With C and Z present, C: is shown and scanned, then D: is shown and fails, and the trap moves
  // on to Z:, which is scanned while the screen still says D:. With C, D and G present, E: fails
  // and leads to G:, so the next text shown is H:.
  const AllDrives cases[] = {
      {"CD", "", {"C:", "D:", "E:"}, "E:"},
      {"CZ", "", {"C:", "D:"}, "D:"},
      {"CDG", "EF", {"C:", "D:", "E:", "H:"}, "H:"},
      {"CEY", "D", {"C:", "D:", "F:", "Z:"}, "Z:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.present);
    Generating g(c.present, c.gone);
    g.install_fake_scanner(Scanner::LD);
    g.device.text("x");
    g.create(Scanner::LD, "*");

    EXPECT_EQ(g.scanner_runs(), roots_of(c.present));
    EXPECT_EQ(g.go_bat(), go_bat_for(c.present));
    EXPECT_EQ(g.drives_shown(), c.shown);
    ASSERT_EQ(g.device.at_bell.size(), 1u);
    EXPECT_EQ(row_text(g.device.at_bell[0], 12, 27, 28), "Currently Scanning Drive: " + c.at_bell);
    // The blanks around the completion text make it 29 wide, columns 26 to 54, which covers the
    // scanning text and its drive completely.
    EXPECT_TRUE(has_text(g.screen, 12, 26, "  Scan of Drives Completed   ", kLightGreen, kRed));
    EXPECT_EQ(g.trap->armed(), frame::TrapEntry::DriveAdvance);
    // The scan ends at Z: whether or not that drive answers, because the trap advances that far
    // before it gives up.
    EXPECT_EQ(g.values.current_drive, "Z:");
    EXPECT_EQ(g.dos->current_directory(), "C:\\WORK");
  }
}

TEST(CreateGoBat, TwoAllDrivesRunsVisitTheSameDrives) {
  Generating g("CDZ");
  g.install_fake_scanner(Scanner::LD);
  g.install_fake_scanner(Scanner::CHKDSK);
  // One key for each of the two success screens.
  g.device.text("xy");
  g.create(Scanner::CHKDSK, "*");
  EXPECT_EQ(g.go_bat(), go_bat_for("CDZ"));
  // The first run has read the drive list to its end, so the second finds C: only if the list is
  // reset at the start of each scan.
  g.create(Scanner::LD, "*");
  EXPECT_EQ(g.go_bat(), go_bat_for("CDZ"));
  EXPECT_EQ(g.scanner_runs(), roots_of("CDZCDZ"));
  EXPECT_EQ(g.scanner_args(), (std::vector<std::string>{"/v", "/v", "/v", "", "", ""}));
}

TEST(CreateGoBat, RootStartDirectory) {
  // This start directory already ends in a backslash, unlike C:\WORK, so the paths of TEMP.FIL and
  // GO.BAT are formed from a different kind of prefix.
  Generating g("CD", "", "C:\\");
  g.old_files();
  g.install_fake_scanner(Scanner::LD);
  g.device.text("x");
  // Only D: is scanned, so the return to C: cannot come from the scan itself.
  g.create(Scanner::LD, "D");
  EXPECT_EQ(g.go_bat(), go_bat_for("D"));
  EXPECT_FALSE(g.has_file("TEMP.FIL"));
  EXPECT_EQ(g.dos->current_drive(), 'C');
  EXPECT_EQ(g.dos->current_directory(), "C:\\");
}

TEST(CreateGoBat, GenerationScreen) {
  Generating g("CD");
  g.install_fake_scanner(Scanner::LD);
  g.device.text("x");
  g.create(Scanner::LD, "CD");
  EXPECT_TRUE(has_text(g.screen, 7, 28, "CREATE/UPDATE GO.BAT FILE", kBrightWhite, kRed));
  EXPECT_TRUE(has_text(g.screen, 9, 30, "Drives to Include: CD", kYellow, kRed));
  // The scanning text is overwritten by the end of the run, so it is looked for in the recorded
  // frames.
  const auto scanning = std::find_if(g.device.frames.begin(), g.device.frames.end(), [](const auto& f) {
    return row_text(f, 12, 27, 28) == "Currently Scanning Drive: C:";
  });
  ASSERT_NE(scanning, g.device.frames.end());
  // Grid indexes start at 0: [11][26] is row 12, column 27, where the scanning text begins.
  EXPECT_EQ((*scanning)[11][26].fg, 10);
  EXPECT_EQ((*scanning)[11][26].bg, kRed);
  EXPECT_EQ(g.device.bells, 1);
  EXPECT_EQ(test::count_error_beeps(g.device.tones), 1);
}

// A drive list with the column and the text that its line should have on row 9.
struct DrivesLine {
  std::string drive_list;
  int col;
  std::string text;
};

TEST(CreateGoBat, DrivesLineIsCentredAndStaysOnItsRow) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string long_list(70, 'Q');
  // The columns follow 40 minus half the length, rounded down, and at least 1. "Drives to Include:
  // " has 19 characters, so CD gives 21 and column 40 - 10 = 30, while CDF gives 22 and column 29.
  // With 61 letters the line is exactly 80 wide, so the list of 70 is cut there.
  const DrivesLine cases[] = {
      {"C", 30, "Drives to Include: C"},
      {"CD", 30, "Drives to Include: CD"},
      {"CDF", 29, "Drives to Include: CDF"},
      {alphabet.substr(2), 19, "Drives to Include: " + alphabet.substr(2)},
      {alphabet, 18, "Drives to Include: " + alphabet},
      {"*", 18, "Drives to Include: All Available from C to Z"},
      {std::string(60, 'Q'), 1, "Drives to Include: " + std::string(60, 'Q')},
      {long_list, 1, "Drives to Include: " + long_list.substr(0, 61)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive_list);
    Generating g("C");
    g.install_fake_scanner(Scanner::LD);
    // Draws the same panel beforehand to learn how row 10 looks when nothing has spilled into it
    // from the row above.
    frame::draw_panel(g.screen, kRed, kBlue);
    const std::string row10 = row_text(g.screen, 10);
    g.device.text("x");
    g.create(Scanner::LD, c.drive_list);
    EXPECT_TRUE(has_text(g.screen, 9, c.col, c.text, kYellow, kRed));
    // The fill begins at column 11, so only text starting further right has a fill cell before it
    // to check.
    if (c.col > 11) {
      EXPECT_EQ(g.screen.cell(9, c.col - 1).ch, kFullBlock);
    }
    EXPECT_EQ(row_text(g.screen, 10), row10);
  }
}

TEST(CreateGoBat, ListingGoesWhenTheWorkIsCutShortAndStaysWhenTheProgramEnds) {
  // An interruption must remove the listing on its way out, while a program end leaves it where it
  // is.
  for (bool program_ends : {false, true}) {
    Generating g("CD");
    g.install_fake_scanner(Scanner::LD);
    // Cut short when D:'s commands are about to run: C:'s listing is in.
    g.device.on_present = [&](const screen::Grid& frame) {
      if (row_text(frame, 12, 53, 2) != "D:") return;
      if (program_ends) throw frame::ProgramEnd{1};
      throw process::Interrupted(15);
    };
    if (program_ends) {
      EXPECT_THROW(g.create(Scanner::LD, "CD"), frame::ProgramEnd);
    } else {
      EXPECT_THROW(g.create(Scanner::LD, "CD"), process::Interrupted);
    }
    EXPECT_EQ(g.scanner_runs(), roots_of("C"));
    // C: has been scanned in both cases, so TEMP.FIL existed when the exception was thrown. GO.BAT
    // is written only after the last drive, so it is absent either way.
    EXPECT_EQ(g.has_file("TEMP.FIL"), program_ends);
    EXPECT_FALSE(g.has_file("GO.BAT"));
  }
}

// Both spellings of an old listing on this host: neither survives the
// erase, so the scanners append to none of them.
TEST(CreateGoBat, NoSpellingOfAnOldListingSurvivesTheErase) {
  Generating g("C");
  g.install_fake_scanner(Scanner::LD);
  test::write_host_file(g.start_file("TEMP.FIL"), kOldListing);
  test::write_host_file(g.start_file("temp.fil"), "C:\\STALE\r\n");
  test::write_host_file(g.start_file("Temp.Fil"), "C:\\STALER\r\n");
  g.device.text("x");
  g.create(Scanner::LD, "C");
  // A surviving old file would either add STALE blocks or receive part of the new output, and in
  // both cases the text would differ.
  EXPECT_EQ(g.go_bat(), go_bat_for("C"));
  EXPECT_FALSE(g.has_file("TEMP.FIL"));
}

// Cut short before the old listing was erased, the listing there is an
// earlier run's and stays; cut short by an error once this run's listing
// is being made (a full disk while GO.BAT is written), it goes.
TEST(CreateGoBat, OnlyAListingOfThisRunIsRemovedWhenTheWorkIsCutShort) {
  {
    Generating g("CD");
    g.install_fake_scanner(Scanner::LD);
    g.old_files();
    // The title appears before the old listing is erased, so stopping here leaves TEMP.FIL exactly
    // as the earlier run wrote it.
    g.device.on_present = [&](const screen::Grid& frame) {
      if (row_text(frame, 7, 28, 25) == "CREATE/UPDATE GO.BAT FILE") throw process::Interrupted(15);
    };
    EXPECT_THROW(g.create(Scanner::LD, "CD"), process::Interrupted);
    EXPECT_TRUE(g.scanner_runs().empty());
    EXPECT_EQ(test::read_host_file(g.start_file("TEMP.FIL")), kOldListing);
  }
  {
    Generating g("CD");
    g.install_fake_scanner(Scanner::LD);
    g.old_files();
    // This text appears when both drives are scanned but GO.BAT is not yet replaced. The old
    // GO.BAT therefore survives while this run's listing is removed.
    g.device.on_present = [&](const screen::Grid& frame) {
      if (row_text(frame, 14, 25, 29) == "Currently Writing GO.BAT File")
        throw dos::DosError(dos::err::kDiskFull, "writing", "C:\\WORK\\GO.BAT");
    };
    // The error comes out of create as a DosError, not as a ProgramEnd, so the caller still gets
    // to handle the full disk.
    EXPECT_THROW(g.create(Scanner::LD, "CD"), dos::DosError);
    EXPECT_EQ(g.scanner_runs(), roots_of("CD"));
    EXPECT_FALSE(g.has_file("TEMP.FIL"));
    EXPECT_EQ(g.go_bat(), "OLD\r\n");
  }
}

}  // namespace
}  // namespace pk::generate
