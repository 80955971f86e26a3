/*
 * Drives the main menu with scripted keys and checks the bar, the descriptions, the beeps and the
 * result. A run can end in three ways, and the helpers tell them apart: main_menu returns with the
 * choice set, ProgramEnd comes from the exit item, or ScriptExhausted stops a menu that is still
 * waiting, so that its screen can be read. Tests that need several runs or a second drive build
 * further contexts beside the fixture's own.
 */
#include "driver/main_menu.h"

#include <gtest/gtest.h>

#include <sstream>

#include "frame/look.h"
#include "support/test_context.h"

namespace pk::driver {
namespace {

using test::has_text;

// Console output of the interactive prompt, kept for the test to read.
class RecordingConsole : public dos::Console {
 public:
  void write(std::string_view cp437) override { text += cp437; }
  void clear() override { text += "<CLS>"; }
  bool is_terminal() const override { return false; }
  std::string text;
};

struct MenuFixture : ::testing::Test {
  test::TestContext t;
  std::int16_t choice = 0;

  void draw_and_run() {
    frame::draw_title_screen(t.screen);
    frame::draw_panel(t.screen, 2, 1);
    main_menu(*t.ctx, choice);
  }
  // Runs the menu until the script is used up, to look at the screen.
  void run_until_script_ends() { EXPECT_THROW(draw_and_run(), test::ScriptExhausted); }
  // Gives -1 when the menu returns normally, so that a return cannot be mistaken for the exit
  // item's status 0.
  int exit_status() {
    try {
      draw_and_run();
    } catch (const frame::ProgramEnd& end) {
      return end.status;
    }
    return -1;
  }
};

const char* const kTexts[] = {"Create/Update GO.BAT File", "Setup/Configuration",
                              "On-line Help Guide", "Shell to DOS", "EXIT the Program"};
// The blanks belong to the expected text: each description is 58 columns wide, so a short one
// fully covers a longer one drawn before it.
const char* const kDescriptions[] = {
    "  Select this option to create or update the GO.BAT File  ",
    "   Select this option to setup & configure the program    ",
    "        Select this option to obtain on-line help         ",
    "    Select this option to temporarily shell out to DOS    ",
    "          Select this option to exit the program          "};

// Only ever lengthens: a text already wider than width comes back whole, not cut.
std::string pad(std::string text, std::size_t width) {
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

TEST_F(MenuFixture, EachHighlightDrawsTheBarThePlainItemsAndTheDescription) {
  // Indexed by the highlighted item, not by the item being drawn: the padding of the plain texts
  // depends on where the bar is. With item 1 highlighted they reach from column 29 to 60, with
  // item 5 to column 65.
  const std::size_t plain_widths[] = {32, 35, 36, 37, 37};
  for (int highlighted = 1; highlighted <= 5; ++highlighted) {
    test::TestContext fresh;
    for (int i = 1; i < highlighted; ++i) fresh.device.down();
    fresh.device.idle();
    frame::draw_title_screen(fresh.screen);
    frame::draw_panel(fresh.screen, 2, 1);
    std::int16_t menu_choice = 0;
    EXPECT_THROW(main_menu(*fresh.ctx, menu_choice), test::ScriptExhausted);
    EXPECT_TRUE(has_text(fresh.screen, 7, 35, "MAIN MENU", 15, 2));
    for (int item = 1; item <= 5; ++item) {
      const int row = 7 + 2 * item;
      const std::string number = " " + std::to_string(item) + "  ";
      if (item == highlighted) {
        EXPECT_TRUE(has_text(fresh.screen, row, 25, pad(number + kTexts[item - 1], 30), 14, 4));
      } else {
        EXPECT_TRUE(has_text(fresh.screen, row, 25, number, 14, 2));
        EXPECT_TRUE(has_text(fresh.screen, row, 29,
                             pad(kTexts[item - 1], plain_widths[highlighted - 1]), 1, 2));
      }
    }
    EXPECT_TRUE(has_text(fresh.screen, 20, 12, kDescriptions[highlighted - 1], 10, 2));
    EXPECT_EQ(fresh.screen.foreground(), 10);
    EXPECT_EQ(fresh.screen.background(), 2);
  }
}

TEST_F(MenuFixture, UpOnTheFirstItemWrapsToTheLast) {
  t.device.up().idle();
  run_until_script_ends();
  EXPECT_TRUE(has_text(t.screen, 17, 25, pad(" 5  EXIT the Program", 30), 14, 4));
  EXPECT_TRUE(has_text(t.screen, 9, 25, " 1  ", 14, 2));
}

TEST_F(MenuFixture, DownOnTheLastItemWrapsToTheFirst) {
  t.device.up().down().idle();
  run_until_script_ends();
  EXPECT_TRUE(has_text(t.screen, 9, 25, pad(" 1  Create/Update GO.BAT File", 30), 14, 4));
}

// The bar covers columns 25 to 54. The plain number and the text padded to 37 columns from column
// 29 reach column 65, so together they must repaint all of it in the plain colours.
TEST_F(MenuFixture, MovingFromItemFourToFiveLeavesNoTraceOfTheBar) {
  t.device.down().down().down().idle().down().idle();
  run_until_script_ends();
  EXPECT_TRUE(has_text(t.screen, 15, 25, " 4  ", 14, 2));
  EXPECT_TRUE(has_text(t.screen, 15, 29, pad("Shell to DOS", 37), 1, 2));
  EXPECT_TRUE(has_text(t.screen, 17, 25, pad(" 5  EXIT the Program", 30), 14, 4));
}

// Three Downs put the bar on item 4, so none of the digits tried names the highlighted item. 4 and
// 5 are left out because they shell out and end the program.
TEST_F(MenuFixture, DigitsChooseAtOnceWhateverIsHighlighted) {
  for (char digit : {'1', '2', '3'}) {
    test::TestContext fresh;
    fresh.device.down().down().down().text(std::string(1, digit));
    std::int16_t menu_choice = 0;
    main_menu(*fresh.ctx, menu_choice);
    EXPECT_EQ(menu_choice, digit - '0');
    EXPECT_TRUE(fresh.device.tones.empty());
  }
}

TEST_F(MenuFixture, EnterChoosesTheHighlightedItem) {
  t.device.down().down().enter();
  draw_and_run();
  EXPECT_EQ(choice, 3);
}

// Nine keys are refused, with one beep each: four extended keys, 6, 0, Escape, a and Z. The digits
// lie outside the menu's range of 1 to 5.
TEST_F(MenuFixture, OtherKeysBeepAndChangeNothing) {
  using namespace screen::keys;
  t.device.ext(kHome).ext(kEnd).ext(kF1).ext(kLeft).text("60").key(ch(kEscape)).text("aZ").idle();
  run_until_script_ends();
  EXPECT_EQ(test::count_error_beeps(t.device.tones), 9);
  EXPECT_TRUE(has_text(t.screen, 9, 25, pad(" 1  Create/Update GO.BAT File", 30), 14, 4));
}

TEST_F(MenuFixture, FiveAndEnterOnFiveEndTheProgramWithTheCursorOnRow25) {
  t.device.text("5");
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(t.screen.cursor_row(), 25);
  EXPECT_EQ(t.screen.cursor_col(), 1);

  // The second way out needs a context of its own, as the first has used up its script. Up wraps
  // from item 1 to item 5, and Enter then ends the program.
  test::TestContext other;
  other.device.up().enter();
  frame::draw_title_screen(other.screen);
  std::int16_t menu_choice = 0;
  try {
    main_menu(*other.ctx, menu_choice);
    FAIL() << "the exit item returned";
  } catch (const frame::ProgramEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(other.screen.cursor_row(), 25);
  EXPECT_TRUE(has_text(other.screen, 17, 25, pad(" 5  EXIT the Program", 30), 14, 4));
}

// The typed lines go to drive D:, show its directory and leave. The drive must still be D
// afterwards, and one suspend must be matched by one resume. The 29 and 24 leading blanks show
// that the echoed lines keep their indentation.
TEST_F(MenuFixture, ShellOutRunsTheTitleLinesThenThePromptUntilExit) {
  std::istringstream typed("D:\r\nCD\r\nEXIT\r\n");
  RecordingConsole prompt;
  test::TestContext two_drives(true);
  two_drives.shell->set_prompt_io(typed, prompt);
  two_drives.device.text("4");
  std::int16_t menu_choice = 0;
  main_menu(*two_drives.ctx, menu_choice);
  EXPECT_EQ(menu_choice, 4);
  EXPECT_EQ(two_drives.device.suspends, 1);
  EXPECT_EQ(two_drives.device.resumes, 1);
  // The screen lines came from the interpreter's echo.
  EXPECT_EQ(test::row_text(two_drives.screen, 1, 1, 50),
            pad(std::string(29, ' ') + "THE PATHKITE PROGRAM", 50));
  EXPECT_EQ(test::row_text(two_drives.screen, 3, 1, 55),
            pad(std::string(24, ' ') + "Type EXIT to return to Program", 55));
  EXPECT_EQ(two_drives.screen.cursor_row(), 5);
  // What the user did at the prompt stays in effect.
  EXPECT_NE(prompt.text.find("D:\\"), std::string::npos);
  EXPECT_EQ(two_drives.dos->current_drive(), 'D');
}

}  // namespace
}  // namespace pk::driver
