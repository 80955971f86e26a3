/*
 * Tests the drive selection screen by comparing whole screens with ones painted here, and by
 * checking the list it builds. Scripted keys move a bar over a cycle of 28 cells: A to Z, All and
 * Done!. Letters are added by typing them or by Enter on their cell, All and Done! end the menu.
 * Tests that look at a menu still running let the script run out; those that look at the finished
 * list let the menu end by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "drives/drive_screens.h"
#include "drives/panel_model.h"

namespace pk::drives {
namespace {

using screen::Key;
using test::PanelScreen;
namespace keys = screen::keys;

const Key kUp = keys::ext(keys::kUp);
const Key kDown = keys::ext(keys::kDown);
const Key kHome = keys::ext(keys::kHome);
const Key kEnd = keys::ext(keys::kEnd);
const Key kEnter = keys::ch(keys::kEnter);

// Position and text of one grid cell. The text is five columns wide with its blanks, since the bar
// covers the blanks too.
struct Cell {
  int row;
  int col;
  const char* text;
};

// The grid in its plain colours: letters column by column, "All" and
// "Done!" below Z.
void paint_plain_grid(screen::Grid& cells) {
  // Columns of cells start 8 apart, from 18 to 58, with five letters in each of the first five. F
  // is therefore at row 15, column 26. The sixth holds Z, All and Done! on every other row.
  test::paint(cells, 15, 18, "  A       F       K       P       U       Z  ", 0, 3);
  test::paint(cells, 16, 18, "  B       G       L       Q       V  ", 0, 3);
  test::paint(cells, 17, 18, "  C       H       M       R       W      All ", 0, 3);
  test::paint(cells, 18, 18, "  D       I       N       S       X  ", 0, 3);
  test::paint(cells, 19, 18, "  E       J       O       T       Y     Done!", 0, 3);
  test::paint(cells, 21, 15, "Drives Selected:", 15, 3);
}

// The bar is painted last, over the plain cell, so the same grid serves for every position. The
// list starts at column 33, behind the label that paint_plain_grid has drawn.
screen::Grid expected_screen(const Cell& highlighted, const std::string& list) {
  screen::Grid cells = test::cyan_panel();
  test::paint(cells, 7, 32, "DRIVE  SELECTION", 15, 3);
  test::paint(cells, 9, 13, "Select the drive(s) you want to include in the GO.BAT", 14, 3);
  test::paint(cells, 10, 13, "file. If you select more than one, select the drives in", 14, 3);
  test::paint(cells, 11, 13, "the order in which you want them included in the GO.BAT", 14, 3);
  test::paint(cells, 12, 13, "file. Drives with frequently used directories should be", 14, 3);
  test::paint(cells, 13, 13, "selected first.", 14, 3);
  paint_plain_grid(cells);
  test::paint(cells, 21, 33, list, 15, 3);
  test::paint(cells, highlighted.row, highlighted.col, highlighted.text, 14, 4);
  return cells;
}

const Cell kCellA{15, 18, "  A  "};
const Cell kCellB{16, 18, "  B  "};
const Cell kCellC{17, 18, "  C  "};
const Cell kCellF{15, 26, "  F  "};
const Cell kCellZ{15, 58, "  Z  "};
const Cell kCellAll{17, 58, " All "};
const Cell kCellDone{19, 58, "Done!"};

// Ordinary keys, one per character, followed by more keys.
std::vector<Key> typed(std::string_view chars) {
  // The cast keeps a character above 127 from turning into a negative key code where char is
  // signed.
  std::vector<Key> out;
  for (char c : chars) out.push_back(keys::ch(static_cast<unsigned char>(c)));
  return out;
}

std::vector<Key> then(std::vector<Key> first, const std::vector<Key>& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

void script(PanelScreen& s, const std::vector<Key>& script_keys) {
  for (Key k : script_keys) s.device.key(k);
}

// Runs the menu until the script is used up, to look at the screen.
void run_until_script_ends(PanelScreen& s, std::string& list) {
  s.device.idle();
  EXPECT_THROW(drive_selection_menu(s.screen, list), pk::test::ScriptExhausted);
}

TEST(DriveSelectionMenu, EntryShowsTextsGridAndTheBarOnA) {
  PanelScreen s;
  std::string list = "CDF";
  run_until_script_ends(s, list);
  // Already empty although the menu has not ended: the caller's string is changed while the menu
  // runs, not at its end.
  EXPECT_EQ(list, "") << "the previous list is discarded on entry";
  EXPECT_TRUE(test::same_rows(s.screen.cells(), expected_screen(kCellA, "")));
  EXPECT_TRUE(s.device.tones.empty());
}

TEST(DriveSelectionMenu, DrawDriveGridAloneDrawsThePlainGridAndLabel) {
  PanelScreen s;
  draw_drive_grid(s.screen);
  screen::Grid expected = test::cyan_panel();
  paint_plain_grid(expected);
  EXPECT_TRUE(test::same_rows(s.screen.cells(), expected));
}

struct HighlightCase {
  const char* name;
  std::vector<Key> keys;
  Cell highlighted;
  std::string list;
};

class DriveSelectionHighlight : public ::testing::TestWithParam<HighlightCase> {};

// Comparing the whole screen catches a bar left behind on an earlier cell as well as one missing
// from the new cell. The list is checked both in the string and in its place on the screen.
TEST_P(DriveSelectionHighlight, ExactlyOneCellCarriesTheBar) {
  PanelScreen s;
  script(s, GetParam().keys);
  std::string list;
  run_until_script_ends(s, list);
  EXPECT_EQ(list, GetParam().list);
  EXPECT_TRUE(test::same_rows(s.screen.cells(), expected_screen(GetParam().highlighted, list)));
  EXPECT_TRUE(s.device.tones.empty());
}

// Up from A passes Done! and All before it reaches Z, hence the three Ups. Enter on a letter adds
// it and steps on, so two Enters from A give AB with the bar on C. A typed letter is added without
// moving the bar, and a repeated one is not added again.
INSTANTIATE_TEST_SUITE_P(
    Keys, DriveSelectionHighlight,
    ::testing::Values(
        HighlightCase{"UpOnAGoesToDone", {kUp}, kCellDone, ""},
        HighlightCase{"DownOnDoneGoesToA", {kUp, kDown}, kCellA, ""},
        HighlightCase{"DownOnAGoesToB", {kDown}, kCellB, ""},
        HighlightCase{"DownFromEGoesToF", {kDown, kDown, kDown, kDown, kDown}, kCellF, ""},
        HighlightCase{"UpFromAllGoesToZ", {kUp, kUp, kUp}, kCellZ, ""},
        HighlightCase{"EndGoesToDone", {kDown, kEnd}, kCellDone, ""},
        HighlightCase{"HomeGoesToA", {kDown, kDown, kHome}, kCellA, ""},
        HighlightCase{"EnterOnAMovesOnToB", {kEnter}, kCellB, "A"},
        HighlightCase{"EnterOnEMovesOnToF", {kDown, kDown, kDown, kDown, kEnter}, kCellF, "E"},
        HighlightCase{"EnterOnZMovesOnToAll", {kUp, kUp, kUp, kEnter}, kCellAll, "Z"},
        HighlightCase{"EnterAfterEnterMovesOnAgain", {kEnter, kEnter}, kCellC, "AB"},
        HighlightCase{"ATypedLetterLeavesTheBar", {kDown, keys::ch('q')}, kCellB, "Q"},
        HighlightCase{"TypedLettersShowInOrder",
                      {keys::ch('c'), keys::ch('D'), keys::ch('c'), keys::ch('F')},
                      kCellA,
                      "CDF"}),
    [](const auto& p) { return std::string(p.param.name); });

struct ListCase {
  const char* name;
  std::vector<Key> keys;
  std::string list;
  int beeps;
};

class DriveSelectionList : public ::testing::TestWithParam<ListCase> {};

// The list starts as XY, which must not appear in any result. script_done is needed because a menu
// that ended too early could still have built the right list.
TEST_P(DriveSelectionList, EndsWithTheListAsBuilt) {
  PanelScreen s;
  script(s, GetParam().keys);
  std::string list = "XY";
  drive_selection_menu(s.screen, list);
  EXPECT_EQ(list, GetParam().list);
  EXPECT_EQ(pk::test::count_error_beeps(s.device.tones), GetParam().beeps);
  EXPECT_TRUE(s.device.script_done()) << "the menu ended before the last key";
}

// All gives an asterisk in place of any letters chosen before. In EveryLetterTyped the last M and
// the Enter on A are both repeats, so 26 letters remain in typing order. The nine refused keys
// include the bracket that directly follows Z in ASCII; the Enter after them still adds A, which
// shows that the bar has not moved.
INSTANTIATE_TEST_SUITE_P(
    Keys, DriveSelectionList,
    ::testing::Values(
        ListCase{"DoneFirstLeavesItEmpty", {kEnd, kEnter}, "", 0},
        ListCase{"UpThenEnterIsDone", {kUp, kEnter}, "", 0},
        ListCase{"TypedLettersInUpperCaseOnce",
                 {keys::ch('c'), keys::ch('D'), keys::ch('c'), keys::ch('F'), kEnd, kEnter},
                 "CDF",
                 0},
        ListCase{"EnterTwiceOnA", {kEnter, kEnter, kEnd, kEnter}, "AB", 0},
        ListCase{"EnterOnZThenEnterIsAll", {kUp, kUp, kUp, kEnter, kEnter}, "*", 0},
        ListCase{"AllDiscardsLetters", {keys::ch('c'), keys::ch('d'), kEnd, kUp, kEnter}, "*", 0},
        ListCase{"AAndBLikeAnyOther", {keys::ch('b'), keys::ch('A'), kUp, kEnter}, "BA", 0},
        ListCase{"EnterOnATypedLetterAddsNothing", {keys::ch('a'), kEnter, kEnd, kEnter}, "A", 0},
        ListCase{"EveryLetterTyped",
                 then(typed("zyxwvutsrqponmlkjihgfedcbaM"), {kEnter, kEnd, kEnter}),
                 "ZYXWVUTSRQPONMLKJIHGFEDCBA", 0},
        ListCase{"RefusedKeysBeepAndChangeNothing",
                 {keys::ch('1'), keys::ch(keys::kEscape), keys::ch(keys::kBackspace), keys::ch(' '),
                  keys::ch('['), keys::ext(keys::kF1), keys::ext(keys::kPgUp),
                  keys::ext(keys::kLeft), keys::ext(keys::kDel), kEnter, kEnd, kEnter},
                 "A",
                 9}),
    [](const auto& p) { return std::string(p.param.name); });

// Home and End held with Ctrl or Alt, or with a modifier the PC lacks, are
// keys of their own: refused, the bar stays where it was.
TEST(DriveSelectionMenu, ModifiedHomeAndEndAreRefused) {
  // Serves as the picture to compare with: the bar on B, reached by the same Down. From there a
  // Home that was obeyed would show on A, an End on Done!.
  PanelScreen plain;
  std::string list;
  script(plain, {kDown});
  run_until_script_ends(plain, list);

  PanelScreen modified;
  script(modified, {kDown, keys::ext(119), keys::ext(117), keys::ext(151), keys::ext(159), keys::ext(0)});
  run_until_script_ends(modified, list);
  EXPECT_EQ(list, "");
  EXPECT_EQ(pk::test::count_error_beeps(modified.device.tones), 5);
  EXPECT_TRUE(test::same_rows(modified.screen.cells(), plain.screen.cells()));
}

// One ordinary and one extended key are refused after a letter is in the list, so the comparison
// covers the list line as well as the bar.
TEST(DriveSelectionMenu, ARefusedKeyLeavesTheScreenAsItWas) {
  PanelScreen plain;
  std::string list;
  script(plain, {kDown, keys::ch('c')});
  run_until_script_ends(plain, list);

  PanelScreen refused;
  script(refused, {kDown, keys::ch('c'), keys::ch('7'), keys::ext(keys::kF12)});
  run_until_script_ends(refused, list);
  EXPECT_EQ(list, "C");
  EXPECT_EQ(pk::test::count_error_beeps(refused.device.tones), 2);
  EXPECT_TRUE(test::same_rows(refused.screen.cells(), plain.screen.cells()));
}

}  // namespace
}  // namespace pk::drives
