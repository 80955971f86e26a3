/*
 * Feeds hand-made scanner listings to write_go_bat and checks the GO.BAT it leaves, the counts it
 * returns and the screens it draws. A test builds a Writing context, puts the listing in the start
 * directory as TEMP.FIL and calls write, which queues a key and runs the phase. After that,
 * go_bat() reads the result from the host, at_beep() gives the last progress screen and w.screen
 * holds the success screen. A kept directory becomes four lines between a fixed head and trailer:
 * a label from the last part of its path, the drive, a CD and GOTO END. The full-disk test calls
 * write_go_bat through the error trap instead, because there the phase ends in ProgramEnd.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos/error.h"
#include "frame/error_trap.h"
#include "frame/look.h"
#include "generate/generate.h"
#include "generate/generate_fixture.h"
#include "screen/colours.h"
#include "support/tiny_disk.h"
#include "support/go_bat_text.h"

namespace pk::generate {
namespace {

using shell::Scanner;
using test::has_text;
using test::row_text;
using test::kFullBlock;
using namespace screen::colour;


// Every line gets its own CRLF, the last one included, so an empty string in the list becomes a
// blank line and an empty list gives no bytes at all.
std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) (text += line) += "\r\n";
  return text;
}

// A context with the red panel and the completion text of the scan drawn,
// as the writing phase finds the screen.
struct Writing : test::GenerateContext {
  explicit Writing(const std::string& start = "C:\\WORK") : GenerateContext("CD", "", start) {
    frame::draw_panel(screen, kRed, kBlue);
    screen::put_line(screen, 12, 26, kLightGreen, kRed, "  Scan of Drives Completed   ");
  }
  void listing(std::string_view bytes) { test::write_host_file(start_file("TEMP.FIL"), bytes); }
  std::string go_bat() const { return test::read_host_file(start_file("GO.BAT")); }
  // Runs the writing phase through to its success screen and one key.
  WrittenGoBat write(Scanner variant) {
    // The key is queued before the call because the phase waits for one on its success screen and
    // returns only afterwards.
    device.text("x");
    return write_go_bat(*ctx, variant, values.start_dir);
  }
  // The screen as it stood when the success beep began: the last progress.
  const screen::Grid& at_beep() const { return device.at_tone.at(0); }
};

TEST(WriteGoBat, LdWorkedExample) {
  Writing w;
  w.listing(crlf_lines({"", "C:\\ (root)", "C:\\DOS", "C:\\WP51\\MEMOS", "D:\\WP51\\MEMOS",
                        "2 directories, 3 files"}));
  w.write(Scanner::LD);
  EXPECT_EQ(w.go_bat(), test::kGoBatHead + crlf_lines({":\\", "C:", "CD \\", "GOTO END",           //
                                            ":DOS", "C:", "CD \\DOS", "GOTO END",        //
                                            ":MEMOS", "C:", "CD \\WP51\\MEMOS", "GOTO END",  //
                                            ":MEMOS", "D:", "CD \\WP51\\MEMOS", "GOTO END"}) +
                            test::kGoBatTrailer);
  // The path field is 40 columns wide from column 30: 13 characters of path and 27 blanks.
  EXPECT_EQ(row_text(w.at_beep(), 16, 30, 40), "D:\\WP51\\MEMOS" + std::string(27, ' '));
  EXPECT_EQ(row_text(w.at_beep(), 18, 60, 3), " 4 ");
  EXPECT_TRUE(has_text(w.screen, 18, 16, "Total Number of Directories in GO.BAT File:  4 ", kLightGreen, kRed));
}

TEST(WriteGoBat, AnItemLongerThanAnyPathIsPassedOver) {
  Writing w;
  const std::string huge = "C:\\" + std::string(100000, 'A');
  // The third item is as long as the first, but with LD a line starting with "Directory" names no
  // directory, so too_long is 1 and not 2.
  w.listing(crlf_lines({huge, "C:\\DOS", "Directory " + huge}));
  const WrittenGoBat written = w.write(Scanner::LD);
  EXPECT_EQ(w.go_bat(), test::kGoBatHead + crlf_lines({":DOS", "C:", "CD \\DOS", "GOTO END"}) + test::kGoBatTrailer);
  EXPECT_EQ(row_text(w.at_beep(), 18, 60, 3), " 1 ");
  EXPECT_EQ(written.directories, 1);
  EXPECT_EQ(written.too_long, 1);
  EXPECT_TRUE(has_text(w.screen, 20, 22, "1 Directory Passed Over: Path Too Long", kYellow, kRed));
}

// A directory item is written up to the longest item kept, and counted as
// passed over past it, on the success screen's row 20 when there are any;
// an item past it that names no directory is not counted.
TEST(WriteGoBat, DirectoriesTooLongToWriteAreCountedAndShown) {
  // The size covers the whole path including the three characters of "C:\", so it must be at least
  // 3. path_of(8192) has 8189 P's.
  const auto path_of = [](std::size_t size) { return "C:\\" + std::string(size - 3, 'P'); };
  const std::string longest = path_of(8192);
  const std::string too_long = path_of(8193);
  struct Case {
    const char* what;
    Scanner variant;
    std::vector<std::string> items;
    long directories;
    long too_long;
    int col;  // of row 20's text; 0: none
    const char* shown;
  };
  // The limit of 8192 applies to the whole item, not to the path alone. "Directory " takes 10
  // characters, so with CHKDSK a path of 8182 just fits and one of 8183 makes 8193 and is passed
  // over. Leading blanks do not stop an LD item from counting as a directory, but a leading X
  // does, which is why four long items give a count of 3.
  const Case cases[] = {
      {"LD, none too long", Scanner::LD, {"C:\\DOS", longest}, 2, 0, 0, ""},
      {"LD, one too long", Scanner::LD, {longest, too_long, "C:\\DOS"}, 2, 1, 22,
       "1 Directory Passed Over: Path Too Long"},
      {"LD, three too long, one long item no directory", Scanner::LD,
       {too_long, too_long, "   " + too_long, "X" + too_long}, 0, 3, 20, "3 Directories Passed Over: Paths Too Long"},
      {"CHKDSK, a file line too long is no directory", Scanner::CHKDSK,
       {"Directory " + path_of(8182), "Directory " + path_of(8183), too_long}, 1, 1, 22,
       "1 Directory Passed Over: Path Too Long"},
  };
  for (const Case& c : cases) {
    Writing w;
    w.listing(crlf_lines(c.items));
    const WrittenGoBat written = w.write(c.variant);
    EXPECT_EQ(written.directories, c.directories) << c.what;
    EXPECT_EQ(written.too_long, c.too_long) << c.what;
    const std::string go_bat = w.go_bat();
    // Head and trailer together hold 8 line ends and each block adds 4, so two directories make
    // 16. Passed-over items must add none.
    EXPECT_EQ(static_cast<long>(std::count(go_bat.begin(), go_bat.end(), '\n')), 8 + 4 * c.directories) << c.what;
    if (c.col == 0) {
      EXPECT_EQ(row_text(w.screen, 20, 11, 60), std::string(60, static_cast<char>(kFullBlock))) << c.what;
    } else {
      EXPECT_TRUE(has_text(w.screen, 20, c.col, c.shown, kYellow, kRed)) << c.what;
      // The cell just left of the text must still be panel, which shows that the text begins
      // exactly at this column and not earlier.
      EXPECT_EQ(w.screen.cell(20, c.col - 1).ch, kFullBlock) << c.what;
    }
    EXPECT_TRUE(has_text(w.screen, 14, 17, "The GO.BAT file has been successfully created!", kLightGreen, kRed))
        << c.what;
  }
}

// The names that the scanners left out, by the count at the end of their
// reports, share row 20 with the paths too long: one line.
TEST(WriteGoBat, NamesPassedOverByTheScannersAreCountedOnTheSameRow) {
  const std::string too_long = "C:\\" + std::string(9000, 'P');
  struct Case {
    const char* what;
    Scanner variant;
    std::vector<std::string> items;
    long names;
    const char* shown;
  };
  // CHKDSK reports a count for each drive, and the counts are summed: 1,000 and 2 give 1002. The
  // comma inside 1,000 must be read as part of the number, although between two paths a comma
  // separates items.
  const Case cases[] = {
      {"LD, one name", Scanner::LD, {"C:\\DOS", "", "     2 directories", "     1 name passed over"}, 1,
       "1 Name Passed Over: DOS Cannot Carry It"},
      {"CHKDSK, two drives", Scanner::CHKDSK,
       {"Directory C:\\DOS", "       1,000 names passed over", "Directory D:\\", "           2 names passed over"},
       1002, "1002 Names Passed Over: DOS Cannot Carry Them"},
      {"LD, names and a path too long", Scanner::LD, {too_long, "C:\\DOS", "     3 names passed over"}, 3,
       "4 Passed Over: 1 Path Too Long, 3 Names DOS Cannot Carry"},
  };
  for (const Case& c : cases) {
    Writing w;
    w.listing(crlf_lines(c.items));
    const WrittenGoBat written = w.write(c.variant);
    EXPECT_EQ(written.names_passed_over, c.names) << c.what;
    const std::string shown = c.shown;
    // The text is centred in the 60 columns from 11 to 70, with an odd spare column going to the
    // right. A text of 39 characters leaves 21, half of which rounds down to 10, so it starts at
    // column 21.
    const int col = 11 + static_cast<int>((60 - shown.size()) / 2);
    EXPECT_TRUE(has_text(w.screen, 20, col, shown, kYellow, kRed)) << c.what << ": " << row_text(w.screen, 20, 11, 60);
  }
}

TEST(WriteGoBat, ChkdskWorkedExample) {
  Writing w;
  w.listing(crlf_lines({"Directory C:\\", "C:\\COMMAND.COM", "Directory C:\\DOS",
                        "C:\\DOS\\FORMAT.COM", "Directory C:\\WP51\\MEMOS", "3 files, 2 directories",
                        "Directory D:\\", "Directory D:\\WP51\\MEMOS"}));
  w.write(Scanner::CHKDSK);
  EXPECT_EQ(w.go_bat(), test::kGoBatHead + crlf_lines({":\\", "C:", "CD \\", "GOTO END",               //
                                            ":DOS", "C:", "CD \\DOS", "GOTO END",            //
                                            ":MEMOS", "C:", "CD \\WP51\\MEMOS", "GOTO END",  //
                                            ":\\", "D:", "CD \\", "GOTO END",                //
                                            ":MEMOS", "D:", "CD \\WP51\\MEMOS", "GOTO END"}) +
                            test::kGoBatTrailer);
  EXPECT_EQ(row_text(w.at_beep(), 16, 30, 40), "D:\\WP51\\MEMOS" + std::string(27, ' '));
  EXPECT_EQ(row_text(w.at_beep(), 18, 60, 3), " 5 ");
}

TEST(WriteGoBat, ItemsAreFieldsTrimmedAtBothEnds) {
  Writing w;
  // Four lines hold five items. A comma parts two items, quotes enclose one, and blanks or tabs
  // are trimmed at both ends, even inside the quotes.
  w.listing("   C:\\DOS\r\nC:\\A,D:\\B\r\n\"  C:\\Q  \"\r\n\tC:\\T   \r\n");
  w.write(Scanner::LD);
  EXPECT_EQ(w.go_bat(), test::kGoBatHead + crlf_lines({":DOS", "C:", "CD \\DOS", "GOTO END",  //
                                            ":A", "C:", "CD \\A", "GOTO END",      //
                                            ":B", "D:", "CD \\B", "GOTO END",      //
                                            ":Q", "C:", "CD \\Q", "GOTO END",      //
                                            ":T", "C:", "CD \\T", "GOTO END"}) +
                            test::kGoBatTrailer);
}

TEST(WriteGoBat, ListingEndsAtCtrlZAndAtTrailingBlanksWithoutLineEnd) {
  // The first literal is split after \x1a because a hex escape takes in every hex digit that
  // follows, and the C of "C:" would be one. Ctrl-Z hides the path after it, trailing blanks add
  // no item, and a last path without a line end still counts.
  for (std::string_view tail : {"\x1a" "C:\\AFTER\r\n", "   ", "C:\\LAST"}) {
    Writing w;
    w.listing("C:\\DOS\r\n" + std::string(tail));
    w.write(Scanner::LD);
    const std::string last = tail == "C:\\LAST" ? crlf_lines({":LAST", "C:", "CD \\LAST", "GOTO END"}) : "";
    EXPECT_EQ(w.go_bat(), test::kGoBatHead + crlf_lines({":DOS", "C:", "CD \\DOS", "GOTO END"}) + last + test::kGoBatTrailer)
        << tail;
  }
}

TEST(WriteGoBat, EmptyOrMissingListingGivesHeadAndTrailerOnly) {
  // A missing TEMP.FIL must act like an empty one: no error, and the success screen still appears.
  for (bool exists : {true, false}) {
    Writing w;
    if (exists) w.listing("");
    w.write(Scanner::LD);
    EXPECT_EQ(w.go_bat(), test::kGoBatHead + test::kGoBatTrailer);
    // No count was written beside the total's label.
    EXPECT_EQ(w.screen.cell(18, 60).ch, kFullBlock);
    EXPECT_EQ(w.screen.cell(18, 61).ch, kFullBlock);
    EXPECT_TRUE(has_text(w.screen, 14, 17, "The GO.BAT file has been successfully created!", kLightGreen, kRed));
  }
}

TEST(WriteGoBat, WritingScreenThenSuccessScreen) {
  Writing w;
  w.listing(crlf_lines({"C:\\DOS"}));
  w.write(Scanner::LD);
  // The progress screen can be seen only in this copy, since by the time write returns the success
  // screen has been drawn over it.
  const auto& beep = w.at_beep();
  EXPECT_EQ(row_text(beep, 14, 25, 29), "Currently Writing GO.BAT File");
  // The label fills 14 columns from 16, so the path starts at column 30.
  EXPECT_EQ(row_text(beep, 16, 16, 14 + 6), "Directories:  C:\\DOS");
  EXPECT_EQ(row_text(beep, 18, 16, 47), "Total Number of Directories in GO.BAT File:  1 ");
  EXPECT_EQ(w.device.tones, (std::vector<test::Tone>{{600, 3}, {500, 3}}));

  EXPECT_TRUE(has_text(w.screen, 14, 17, "The GO.BAT file has been successfully created!", kLightGreen, kRed));
  // Row 16 is overwritten in three adjoining pieces: 8 blanks from column 14, 36 characters of
  // prompt from 22 and 10 blanks from 58. Together they cover columns 14 to 67.
  EXPECT_TRUE(has_text(w.screen, 16, 14, std::string(8, ' '), kLightGreen, kRed));
  EXPECT_TRUE(has_text(w.screen, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU", kBrightWhite, kRed));
  EXPECT_TRUE(has_text(w.screen, 16, 58, std::string(10, ' '), kLightGreen, kRed));
  // This line comes from the Writing constructor, and the success screen must leave it standing.
  EXPECT_TRUE(has_text(w.screen, 12, 26, "  Scan of Drives Completed   ", kLightGreen, kRed));
  EXPECT_TRUE(has_text(w.screen, 18, 60, " 1 ", kLightGreen, kRed));
  // The queued key must have been taken, which shows that the phase waited for it.
  EXPECT_TRUE(w.device.script_done());
}

TEST(WriteGoBat, ProgressFieldIsClearedAndShowsTheTailOfALongPath) {
  const std::string march = "C:\\WP51\\DOCS\\REPORTS\\1991\\QUARTER\\SUMMARY\\MARCH";
  {
    Writing w;
    w.listing(crlf_lines({march}));
    w.write(Scanner::LD);
    // The path has 47 characters and the field 40, so the first seven, "C:\WP51", are cut and the
    // end stays visible.
    EXPECT_EQ(row_text(w.at_beep(), 16, 30, 40), "\\DOCS\\REPORTS\\1991\\QUARTER\\SUMMARY\\MARCH");
    // The success screen blanks row 16 only to column 67.
    EXPECT_EQ(row_text(w.screen, 16, 68, 2), "CH");
  }
  {
    Writing w;
    w.listing(crlf_lines({march, "C:\\DOS"}));
    w.write(Scanner::LD);
    // Reading 41 columns takes in column 70, just past the field. The short path must wipe all 40
    // columns of the long one without touching the panel beside them.
    EXPECT_EQ(row_text(w.at_beep(), 16, 30, 41), "C:\\DOS" + std::string(34, ' ') + static_cast<char>(kFullBlock));
    EXPECT_EQ(row_text(w.screen, 16, 68, 2), "  ");
  }
}

TEST(WriteGoBat, CountShowsItsTrueValuePast32767) {
  Writing w;
  std::string listing;
  // 32767 is the largest signed 16-bit value, and 32770 lies just past it. The same path is
  // repeated because duplicates are not merged: each gets its own block, so the file size can be
  // worked out by multiplying.
  for (int i = 0; i < 32770; ++i) listing += "C:\\D\r\n";
  w.listing(listing);
  w.write(Scanner::LD);
  EXPECT_TRUE(has_text(w.screen, 18, 60, " 32770 ", kLightGreen, kRed));
  const std::string block = crlf_lines({":D", "C:", "CD \\D", "GOTO END"});
  EXPECT_EQ(w.go_bat().size(), test::kGoBatHead.size() + 32770 * block.size() + test::kGoBatTrailer.size());
}

TEST(WriteGoBat, ReturnsToTheStartDirectoryReplacesGoBatAndDeletesTheListing) {
  Writing w;
  // The old file is longer than the new one, so any part of it left behind would show in the
  // comparison.
  test::write_host_file(w.start_file("GO.BAT"), "OLD CONTENT THAT IS LONGER THAN THE NEW FILE\r\n" + std::string(4000, 'x'));
  w.listing(crlf_lines({"D:\\X"}));
  // Starting from drive D makes the phase restore the drive as well as the directory.
  w.dos->change_drive('D');
  w.write(Scanner::LD);
  EXPECT_EQ(w.dos->current_drive(), 'C');
  EXPECT_EQ(w.dos->current_directory(), "C:\\WORK");
  EXPECT_EQ(w.go_bat(), test::kGoBatHead + crlf_lines({":X", "D:", "CD \\X", "GOTO END"}) + test::kGoBatTrailer);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(w.start_file("")))
    left.push_back(entry.path().filename().string());
  // GO.BAT must be the only file left, so neither TEMP.FIL nor any working file may remain.
  EXPECT_EQ(left, std::vector<std::string>{"GO.BAT"});
}

TEST(WriteGoBat, RootStartDirectory) {
  Writing w("C:\\");
  w.listing(crlf_lines({"C:\\DOS"}));
  std::filesystem::create_directories(w.host('C', "WORK"));
  // Standing in WORK before the call makes the return to the root visible, and shows that the
  // files are found by the start directory, not the current one.
  w.dos->change_directory("C:\\WORK");
  w.write(Scanner::LD);
  EXPECT_EQ(w.dos->current_directory(), "C:\\");
  EXPECT_EQ(w.go_bat(), test::kGoBatHead + crlf_lines({":DOS", "C:", "CD \\DOS", "GOTO END"}) + test::kGoBatTrailer);
  EXPECT_FALSE(w.has_file("TEMP.FIL"));
}

TEST(WriteGoBat, FullDiskKeepsTheOldGoBatAndShowsTheDiskSpaceScreen) {
  Writing w("C:\\");
  // A small file system of its own, so that writing GO.BAT fills it.
  test::TinyDisk disk(w.host('C'), "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::string old_go_bat = test::kGoBatHead + crlf_lines({":OLD", "C:", "CD \\OLD", "GOTO END"}) + test::kGoBatTrailer;
  // The old GO.BAT and the listing are written after the mount, since mounting over the directory
  // would hide files put there before.
  test::write_host_file(w.host('C', "GO.BAT"), old_go_bat);
  std::string listing;
  // A four-digit name takes 9 bytes in the listing but 31 in its GO.BAT block. The 3000 items make
  // a listing of about 26 KB, which fits in 64 KB, and blocks of about 91 KB, which do not.
  for (int i = 0; i < 3000; ++i) listing += "C:\\" + std::to_string(i) + "\r\n";
  w.listing(listing);

  w.trap->arm(frame::TrapEntry::DriveSkip);
  w.device.text("x");
  // No ProgramEnd leaves the status at -1, so the check for 0 also proves that the phase ended the
  // program.
  int status = -1;
  try {
    w.trap->run([&] { write_go_bat(*w.ctx, Scanner::LD, w.values.start_dir); });
  } catch (const frame::ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w.go_bat(), old_go_bat);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(w.host('C')))
    left.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no set order, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  // The listing stays when writing fails, and no partly written file may remain beside the old
  // GO.BAT.
  EXPECT_EQ(left, (std::vector<std::string>{"GO.BAT", "TEMP.FIL"}));
  ASSERT_FALSE(w.device.frames.empty());
  EXPECT_EQ(row_text(w.device.frames.back(), 10, 28, 24), "INSUFFICIENT DISK SPACE!");
  // Every captured frame is checked, not just the last, so a success message shown briefly before
  // the error would also fail the test.
  for (const auto& frame : w.device.frames)
    EXPECT_NE(row_text(frame, 14, 17, 46), "The GO.BAT file has been successfully created!");
}

}  // namespace
}  // namespace pk::generate
