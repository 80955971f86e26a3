/*
 * Tests the screen that shows the default drives and asks whether to accept them or select new
 * ones. The list, a string of drive letters, decides which rows of entries appear above the two
 * menu items; the tests paint the expected screen and compare it whole. run tells a screen that
 * ended with an answer from one still waiting when the keys ran out. The answer must stay
 * untouched in the second case, which is why tests fill it with odd values first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drives/drive_screens.h"
#include "drives/panel_model.h"

namespace pk::drives {
namespace {

using screen::Key;
using test::PanelScreen;
namespace keys = screen::keys;

struct Text {
  int row;
  int col;
  std::string text;
};

// The screen as it stands with the given item highlighted, over the list.
// Once the bar has moved, both items have been drawn plain at some pass, and
// the plain form reaches five columns further right than the bar.
screen::Grid expected_screen(const std::vector<Text>& list_lines, int highlighted,
                             bool bar_moved = false) {
  screen::Grid cells = test::cyan_panel();
  test::paint(cells, 7, 31, "DRIVE SPECIFICATION", 15, 3);
  test::paint(cells, 9, 24, "The default drive specifications", 14, 3);
  test::paint(cells, 10, 27, "are listed below in order:", 14, 3);
  for (const Text& line : list_lines) test::paint(cells, line.row, line.col, line.text, 1, 3);
  const auto paint_plain = [&](int row, const char* number, const char* text) {
    test::paint(cells, row, 23, number, 14, 3);
    test::paint(cells, row, 27, text, 0, 3);
  };
  // Item 1 has no plain form until the bar has left it once. After Down and Down the bar is back
  // on it and covers columns 23 to 57, but columns 58 to 62 keep the blanks of the plain form in
  // its colours.
  if (bar_moved || highlighted == 2)
    paint_plain(18, " 1  ", "Accept Default Drives As Shown      ");
  paint_plain(20, " 2  ", "Make New Selections                 ");
  if (highlighted == 1)
    test::paint(cells, 18, 23, " 1  Accept Default Drives As Shown ", 14, 4);
  else
    test::paint(cells, 20, 23, " 2  Make New Selections            ", 14, 4);
  return cells;
}

// Runs the screen over the scripted keys; true when it ended by itself
// (false when the script ran out first).
bool run(PanelScreen& s, const std::string& list, DriveAnswer& answer) {
  try {
    drive_specification_screen(s.screen, list, answer);
  } catch (const pk::test::ScriptExhausted&) {
    return false;
  }
  return true;
}

// Rows of six entries as the grid shows them.
const std::string kEntries1To6 = "1 A:    2 B:    3 C:    4 D:    5 E:    6 F:";
// Entries are 8 columns apart by the last digit of their number, so 10 takes one of the blanks
// after 9 I:. A row that begins with a two-digit number starts at column 19 instead of 20 for the
// same reason.
const std::string kEntries7To12 = "7 G:    8 H:    9 I:   10 J:   11 K:   12 L:";
const std::string kEntries13To18 = "13 M:   14 N:   15 O:   16 P:   17 Q:   18 R:";
const std::string kEntries19To24 = "19 S:   20 T:   21 U:   22 V:   23 W:   24 X:";
const std::string kAToZ = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct ListCase {
  const char* name;
  std::string list;
  std::vector<Text> lines;
};

// One letter stands without a number. Up to six share row 14, 7 columns apart and centred: 18
// columns start at (80 - 18) / 2 = 31. Beyond that, rows hold six entries each: two rows at 13 and
// 15, three at 12, 14 and 16, and more on adjoining rows from 12. With 34 entries, number 32 takes
// columns 75 to 79; number 33 would start at column 83, so the last two are not shown.
const std::vector<ListCase> kListCases = {
    {"Empty", "", {{14, 30, "No Default Drive(s)."}}},
    {"AllDrives", "*", {{14, 26, "All Availables Drives: C - Z"}}},
    {"OneLetter", "D", {{14, 39, "D:"}}},
    {"ThreeLetters", "CDF", {{14, 31, "1 C:   2 D:   3 F:"}}},
    {"SixLetters", "CDEFGH", {{14, 20, "1 C:   2 D:   3 E:   4 F:   5 G:   6 H:"}}},
    {"SevenLetters", "ABCDEFG", {{13, 20, kEntries1To6}, {15, 20, "7 G:"}}},
    {"TwelveLetters", "ABCDEFGHIJKL", {{13, 20, kEntries1To6}, {15, 20, kEntries7To12}}},
    {"ThirteenLetters",
     "ABCDEFGHIJKLM",
     {{12, 20, kEntries1To6}, {14, 20, kEntries7To12}, {16, 19, "13 M:"}}},
    {"EighteenLetters",
     "ABCDEFGHIJKLMNOPQR",
     {{12, 20, kEntries1To6}, {14, 20, kEntries7To12}, {16, 19, kEntries13To18}}},
    {"NineteenLetters",
     "ABCDEFGHIJKLMNOPQRS",
     {{12, 20, kEntries1To6},
      {13, 20, kEntries7To12},
      {14, 19, kEntries13To18},
      {15, 19, "19 S:"}}},
    {"TwentySixLetters",
     kAToZ,
     {{12, 20, kEntries1To6},
      {13, 20, kEntries7To12},
      {14, 19, kEntries13To18},
      {15, 19, kEntries19To24},
      {16, 19, "25 Y:   26 Z:"}}},
    // Lists edited by hand: the last row goes on to the right, and stops at
    // the last entry that fits whole before the screen's edge.
    {"TwentySevenEntries",
     kAToZ + "C",
     {{12, 20, kEntries1To6},
      {13, 20, kEntries7To12},
      {14, 19, kEntries13To18},
      {15, 19, kEntries19To24},
      {16, 19, "25 Y:   26 Z:   27 C:"}}},
    {"ThirtyFourEntries",
     kAToZ + "CDEFGHIJ",
     {{12, 20, kEntries1To6},
      {13, 20, kEntries7To12},
      {14, 19, kEntries13To18},
      {15, 19, kEntries19To24},
      {16, 19, "25 Y:   26 Z:   27 C:   28 D:   29 E:   30 F:   31 G:   32 H:"}}},
};

class DriveListDisplay : public ::testing::TestWithParam<ListCase> {};

// Without a key the bar stays on item 1 and never moves, so the expected screen has no plain form
// of that item.
TEST_P(DriveListDisplay, ShowsTheListUnderTheTextsAboveTheMenu) {
  PanelScreen s;
  s.device.idle();
  DriveAnswer answer = DriveAnswer::Accept;
  EXPECT_FALSE(run(s, GetParam().list, answer));
  EXPECT_TRUE(test::same_rows(s.screen.cells(), expected_screen(GetParam().lines, 1)));
  EXPECT_TRUE(s.device.tones.empty());
}

INSTANTIATE_TEST_SUITE_P(Lists, DriveListDisplay, ::testing::ValuesIn(kListCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct DriveSpecificationMenu : ::testing::Test {
  PanelScreen s;
  // Set to an odd value so that an Accept found later must have been written by the screen.
  DriveAnswer answer = static_cast<DriveAnswer>(-1);
  const std::vector<Text> cdf = {{14, 31, "1 C:   2 D:   3 F:"}};
};

// With two items Up and Down lead to the same place, so one press of either gives item 2 and two
// presses give item 1. Only the first case, without keys, has a bar that never moved.
TEST_F(DriveSpecificationMenu, UpAndDownMoveTheBarAndWrap) {
  struct Case {
    std::vector<Key> keys;
    int highlighted;
    bool bar_moved = true;
  };
  const std::vector<Case> cases = {
      {{}, 1, false},
      {{keys::ext(keys::kDown)}, 2},
      {{keys::ext(keys::kDown), keys::ext(keys::kDown)}, 1},
      {{keys::ext(keys::kUp)}, 2},
      {{keys::ext(keys::kUp), keys::ext(keys::kUp)}, 1},
      {{keys::ext(keys::kDown), keys::ext(keys::kUp)}, 1},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    PanelScreen fresh;
    for (Key k : cases[i].keys) fresh.device.key(k);
    fresh.device.idle();
    auto unchanged = static_cast<DriveAnswer>(7);
    EXPECT_FALSE(run(fresh, "CDF", unchanged));
    EXPECT_TRUE(test::same_rows(fresh.screen.cells(),
                                expected_screen(cdf, cases[i].highlighted, cases[i].bar_moved)));
    EXPECT_EQ(unchanged, static_cast<DriveAnswer>(7)) << "the answer is written only when the screen ends";
  }
}

// Enter answers for the highlighted item, a digit for the item it names: Down and then 1 accepts
// the defaults although the bar is on item 2.
TEST_F(DriveSpecificationMenu, DigitsAndEnterGiveTheAnswer) {
  struct Case {
    std::vector<Key> keys;
    DriveAnswer answer;
  };
  const Key down = keys::ext(keys::kDown);
  const Key up = keys::ext(keys::kUp);
  const Key enter = keys::ch(keys::kEnter);
  const std::vector<Case> cases = {
      {{keys::ch('1')}, DriveAnswer::Accept},
      {{keys::ch('2')}, DriveAnswer::NewSelections},
      {{enter}, DriveAnswer::Accept},
      {{down, enter}, DriveAnswer::NewSelections},
      {{up, enter}, DriveAnswer::NewSelections},
      {{down, down, enter}, DriveAnswer::Accept},
      {{down, keys::ch('1')}, DriveAnswer::Accept},
      {{up, up, keys::ch('2')}, DriveAnswer::NewSelections},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    PanelScreen fresh;
    for (Key k : cases[i].keys) fresh.device.key(k);
    auto result = static_cast<DriveAnswer>(-1);
    EXPECT_TRUE(run(fresh, "CDF", result));
    EXPECT_EQ(result, cases[i].answer);
    EXPECT_TRUE(fresh.device.tones.empty());
  }
}

// The screen is left as it was when the digit came, with the bar still on item 2, although the
// answer belongs to item 1.
TEST_F(DriveSpecificationMenu, ADigitEndsAtOnceWithoutMovingTheBar) {
  s.device.down().text("1");
  EXPECT_TRUE(run(s, "CDF", answer));
  EXPECT_EQ(answer, DriveAnswer::Accept);
  EXPECT_TRUE(test::same_rows(s.screen.cells(), expected_screen(cdf, 2)));
}

// Enter comes after three idle turns, which must neither end the screen nor alter it.
TEST_F(DriveSpecificationMenu, AnEmptyListCanBeAccepted) {
  s.device.idle(3).enter();
  EXPECT_TRUE(run(s, "", answer));
  EXPECT_EQ(answer, DriveAnswer::Accept);
  EXPECT_TRUE(
      test::same_rows(s.screen.cells(), expected_screen({{14, 30, "No Default Drive(s)."}}, 1)));
}

TEST_F(DriveSpecificationMenu, OtherKeysBeepAndChangeNothing) {
  // Holds the neighbours of the valid digits, 0 and 3, and keys with a meaning on other screens,
  // such as Home and End in the drive selection.
  const std::vector<Key> refused = {
      keys::ch('x'),
      keys::ch('A'),
      keys::ch('0'),
      keys::ch('3'),
      keys::ch(' '),
      keys::ch(keys::kEscape),
      keys::ch(keys::kBackspace),
      keys::ch(keys::kTab),
      keys::ext(keys::kF1),
      keys::ext(keys::kHome),
      keys::ext(keys::kEnd),
      keys::ext(keys::kPgDn),
      keys::ext(keys::kLeft),
      keys::ext(keys::kF12),
  };
  for (Key k : refused) {
    SCOPED_TRACE("key " + std::to_string(k.code) + (k.extended ? " extended" : ""));
    PanelScreen fresh;
    // The Down puts the bar on item 2 first, so a key that wrongly sent it back to item 1 would
    // show.
    fresh.device.down().key(k).idle();
    auto result = static_cast<DriveAnswer>(-1);
    EXPECT_FALSE(run(fresh, "CDF", result));
    EXPECT_EQ(pk::test::count_error_beeps(fresh.device.tones), 1);
    // One error beep consists of two tones, so a size of 2 shows that nothing else sounded.
    EXPECT_EQ(fresh.device.tones.size(), 2u);
    EXPECT_EQ(result, static_cast<DriveAnswer>(-1));
    EXPECT_TRUE(test::same_rows(fresh.screen.cells(), expected_screen(cdf, 2)));
  }
}

// Each of the two refused keys beeps once, and the Enter after them still answers for item 1.
TEST_F(DriveSpecificationMenu, TheMenuGoesOnAfterARefusedKey) {
  s.device.ext(keys::kF1).text("q").enter();
  EXPECT_TRUE(run(s, "CDF", answer));
  EXPECT_EQ(answer, DriveAnswer::Accept);
  EXPECT_EQ(pk::test::count_error_beeps(s.device.tones), 2);
}

}  // namespace
}  // namespace pk::drives
