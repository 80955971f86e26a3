/*
 * Plays scripted keys into the setup menu and checks what it draws, what it answers and how it
 * changes the scanner choice. A MenuRun holds the choice and the answer and hands both to
 * setup_menu, so a test reads the results back from the same object. Tests of the answer script a
 * key that ends the menu and call run. Tests of the drawing leave such a key out and call run_out,
 * then look at the screen as it stood when the script ended.
 */
#include "settings/setup_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/look.h"
#include "support/test_context.h"

namespace pk::settings {
namespace {

using pk::test::has_text;
namespace keys = screen::keys;

// One stretch of expected text with its colours. Trailing blanks in the text are compared too, so
// they fix how far an item's bar reaches.
struct Text {
  int row, col, fg, bg;
  std::string text;
};

// What each highlighted item shows.
const std::vector<Text> kStates[] = {
    {{13, 25, 14, 4, " 1  Norton Utilities LD Command "},
     {15, 25, 14, 3, " 2  "},
     {17, 25, 14, 3, " 3  "},
     {15, 29, 0, 3, "MS-DOS CHKDSK Command            "},
     {17, 29, 0, 3, "Accept Current Default Value     "},
     {19, 12, 11, 3, "        The LD Command is very fast and efficient;        "},
     {20, 12, 11, 3, "        however, it requires the Norton Utilities.        "}},
    {{13, 25, 14, 3, " 1  "},
     {17, 25, 14, 3, " 3  "},
     {13, 29, 0, 3, "Norton Utilities LD Command       "},
     {17, 29, 0, 3, "Accept Current Default Value      "},
     {15, 25, 14, 4, " 2  MS-DOS CHKDSK Command       "},
     {19, 12, 11, 3, "      CHKDSK is a readily available MS-DOS command;       "},
     {20, 12, 11, 3, "        however, it is slower than than Option #1.        "}},
    {{13, 25, 14, 3, " 1  "},
     {15, 25, 14, 3, " 2  "},
     {13, 29, 0, 3, "Norton Utilities LD Command       "},
     {15, 29, 0, 3, "MS-DOS CHKDSK Command             "},
     {17, 25, 14, 4, " 3  Accept Current Default Value  "},
     {19, 12, 11, 3, " Select this option to accept the current default value. "},
     {20, 12, 11, 3, " Do not select this option if current default is `[none]' "}},
};

// The title screen and panel are drawn in the constructor because the menu's texts are checked on
// top of them.
struct MenuRun {
  explicit MenuRun(std::string initial = "LD") : choice(std::move(initial)) {
    frame::draw_title_screen(t.screen);
    frame::draw_panel(t.screen, 3, 1);
  }
  void run() { setup_menu(*t.ctx, choice, answer); }
  // Runs until the script is used up, to look at the screen in between.
  void run_out() { EXPECT_THROW(run(), pk::test::ScriptExhausted); }
  int beeps() const { return pk::test::count_error_beeps(t.device.tones); }

  pk::test::TestContext t;
  std::string choice;
  // No case expects None, so a menu that returned without setting an answer would fail the
  // comparison.
  SetupAnswer answer = SetupAnswer::None;
};

// Items count from 1, so highlighted must be 1 to 3: item 2 reads kStates[1]. The highlighted item
// is one text in 14 on 4 from column 25, while the others are split at column 29 because number
// and label differ in colour.
void expect_state(const screen::Screen& screen, int highlighted) {
  for (const Text& text : kStates[highlighted - 1])
    EXPECT_TRUE(has_text(screen, text.row, text.col, text.text, text.fg, text.bg))
        << "highlighted " << highlighted;
}

TEST(SetupMenu, FixedTextsShowTheCurrentChoice) {
  // An empty choice is shown as "[none]", while an unknown one such as "damaged" is shown as it
  // stands.
  for (const std::string choice : {"LD", "CHKDSK", "", "damaged"}) {
    MenuRun m(choice);
    m.t.device.idle();
    m.run_out();
    EXPECT_TRUE(has_text(m.t.screen, 7, 27, "SETUP / CONFIGURATION MENU", 15, 3));
    EXPECT_TRUE(has_text(m.t.screen, 9, 20, "Select which file the program should use", 1, 3));
    EXPECT_TRUE(has_text(m.t.screen, 10, 20, "to scan disks for directory listings. The", 1, 3));
    const std::string shown = choice.empty() ? "[none]" : choice;
    // The label is 28 characters long, so from column 20 the choice begins at column 48. With "LD"
    // the fill is then expected at column 50, with "[none]" at column 54.
    EXPECT_TRUE(has_text(m.t.screen, 11, 20, "current default setting is: " + shown, 1, 3));
    // The panel's fill follows the choice.
    EXPECT_EQ(m.t.screen.cell(11, 48 + static_cast<int>(shown.size())).ch, 219);
  }
}

// Columns 48 to 80 hold 33 characters, so 7 of the 40 are cut off. Row 12 is saved before the menu
// runs, to show that the rest did not wrap onto it.
TEST(SetupMenu, ALongDamagedChoiceStopsAtTheRightEdge) {
  MenuRun m(std::string(40, 'Q'));
  m.t.device.idle();
  const auto row_12 = pk::test::row_text(m.t.screen, 12);
  m.run_out();
  EXPECT_TRUE(has_text(m.t.screen, 11, 48, std::string(33, 'Q'), 1, 3));
  EXPECT_EQ(pk::test::row_text(m.t.screen, 12), row_12);
}

TEST(SetupMenu, EachHighlightDrawsItsItemsAndDescription) {
  struct Case {
    std::vector<unsigned char> moves;
    int highlighted;
  };
  // The highlight starts on item 1 and wraps both ways: Up from item 1 gives 3, and three Downs
  // come back to 1.
  for (const Case& c : {Case{{}, 1}, Case{{keys::kDown}, 2}, Case{{keys::kDown, keys::kDown}, 3},
                        Case{{keys::kUp}, 3}, Case{{keys::kDown, keys::kDown, keys::kDown}, 1},
                        Case{{keys::kUp, keys::kUp}, 2}, Case{{keys::kDown, keys::kUp}, 1}}) {
    MenuRun m;
    for (unsigned char move : c.moves) m.t.device.ext(move);
    m.t.device.idle();
    m.run_out();
    expect_state(m.t.screen, c.highlighted);
    EXPECT_EQ(m.beeps(), 0);
  }
}

TEST(SetupMenu, KeysChooseTheAnswerAndTheScanner) {
  struct Case {
    const char* what;
    std::string choice_before;
    std::vector<screen::Key> script;
    SetupAnswer answer;
    std::string choice_after;
    int beeps;
  };
  // The digit 3 and Enter on item 3 differ when the choice is empty: the digit is refused with a
  // beep, but Enter is accepted and leaves the choice empty. The last case has ten refused keys
  // before the 2 that ends the menu, hence ten beeps.
  const std::vector<Case> cases = {
      {"1 chooses LD", "CHKDSK", {keys::ch('1')}, SetupAnswer::LD, "LD", 0},
      {"2 on item 1 chooses CHKDSK", "", {keys::ch('2')}, SetupAnswer::CHKDSK, "CHKDSK", 0},
      {"3 keeps a choice", "LD", {keys::ch('3')}, SetupAnswer::Keep, "LD", 0},
      {"3 keeps a damaged choice", "odd", {keys::ch('3')}, SetupAnswer::Keep, "odd", 0},
      {"3 refused while empty", "", {keys::ch('3'), keys::ch('1')}, SetupAnswer::LD, "LD", 1},
      {"Enter on item 1", "CHKDSK", {keys::ch(keys::kEnter)}, SetupAnswer::LD, "LD", 0},
      {"Enter on item 2", "LD", {keys::ext(keys::kDown), keys::ch(keys::kEnter)}, SetupAnswer::CHKDSK, "CHKDSK", 0},
      {"Enter on item 3 accepted while empty", "",
       {keys::ext(keys::kUp), keys::ch(keys::kEnter)}, SetupAnswer::Keep, "", 0},
      {"Enter on item 3 keeps", "CHKDSK",
       {keys::ext(keys::kDown), keys::ext(keys::kDown), keys::ch(keys::kEnter)}, SetupAnswer::Keep, "CHKDSK", 0},
      {"refused keys", "LD",
       {keys::ext(keys::kHome), keys::ext(keys::kEnd), keys::ext(keys::kLeft),
        keys::ext(keys::kRight), keys::ch('a'), keys::ch(keys::kEscape), keys::ch('0'),
        keys::ch('4'), keys::ch('9'), keys::ch(keys::kBackspace), keys::ch('2')},
       SetupAnswer::CHKDSK, "CHKDSK", 10},
  };
  for (const Case& c : cases) {
    MenuRun m(c.choice_before);
    m.t.device.idle(2);
    for (const screen::Key& key : c.script) m.t.device.key(key).idle();
    m.run();
    EXPECT_EQ(m.answer, c.answer) << c.what;
    EXPECT_EQ(m.choice, c.choice_after) << c.what;
    EXPECT_EQ(m.beeps(), c.beeps) << c.what;
    // Each error beep accounts for two tones, so an equal total means that nothing else sounded.
    EXPECT_EQ(m.t.device.tones.size(), static_cast<std::size_t>(2 * c.beeps)) << c.what;
  }
}

TEST(SetupMenu, ReopeningStartsOnItemOneAndShowsTheEarlierChoice) {
  MenuRun m("");
  m.t.device.down().enter();
  m.run();
  // The second run gets this same choice string, so the test stops here if the first run did not
  // store CHKDSK.
  ASSERT_EQ(m.choice, "CHKDSK");
  frame::draw_panel(m.t.screen, 3, 1);
  m.t.device.idle();
  m.run_out();
  EXPECT_TRUE(has_text(m.t.screen, 11, 20, "current default setting is: CHKDSK", 1, 3));
  expect_state(m.t.screen, 1);
}

}  // namespace
}  // namespace pk::settings
