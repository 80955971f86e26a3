/*
 * Exercises Screen, a model of a text screen with rows and columns counted from 1, on top of a
 * ScriptedDevice that plays back prepared keys and counts how often it is asked to present. The
 * tests set colours, move the cursor and write, then read the cells back. Colours and cursor
 * position persist between calls, so the order of the calls is part of each case.
 */
#include <gtest/gtest.h>

#include "screen/screen.h"
#include "support/scripted_device.h"

namespace pk::screen {
namespace {

using test::has_text;
using test::ScriptedDevice;

// A minus sign takes the place of the leading blank, so 7 gives " 7 " but -45 gives "-45 ". The
// line break then leaves the cursor in column 1 of row 19. The value 40000 does not fit a signed
// 16-bit number.
TEST(ScreenKit, WriteNumberPutsBlanksAroundTheDigitsAndBreaksTheLine) {
  struct Case {
    long value;
    const char* text;
  };
  const Case cases[] = {{0, " 0 "}, {7, " 7 "}, {123, " 123 "}, {-45, "-45 "}, {40000, " 40000 "}};
  for (const Case& c : cases) {
    ScriptedDevice device;
    Screen screen(device);
    screen.set_colour(10, 4);
    screen.move_cursor(18, 60);
    screen.write_number(c.value);
    EXPECT_TRUE(has_text(screen, 18, 60, c.text, 10, 4)) << c.value;
    EXPECT_EQ(screen.cursor_row(), 19);
    EXPECT_EQ(screen.cursor_col(), 1);
  }
}

TEST(ScreenKit, ForegroundAloneKeepsTheBackground) {
  ScriptedDevice device;
  Screen screen(device);
  screen.set_colour(3, 1);
  screen.set_colour(15);
  screen.move_cursor(7, 20);
  screen.write_text("X");
  EXPECT_TRUE(has_text(screen, 7, 20, "X", 15, 1));
}

// A foreground of 16 or more is the colour plus 16 for blinking: 31 is 15 blinking and 30 is 14
// blinking. Going back to 14 must also switch the blinking off.
TEST(ScreenKit, ForegroundsFrom16AreBlinkingColours) {
  ScriptedDevice device;
  Screen screen(device);
  screen.set_colour(31, 3);
  screen.move_cursor(15, 15);
  screen.write_text("A");
  screen.set_colour(30);
  screen.write_text("B");
  screen.set_colour(14);
  screen.write_text("C");
  EXPECT_TRUE(has_text(screen, 15, 15, "A", 31, 3));
  EXPECT_TRUE(has_text(screen, 15, 16, "B", 30, 3));
  EXPECT_TRUE(has_text(screen, 15, 17, "C", 14, 3));
  EXPECT_FALSE(screen.cell(15, 17).blink);
}

TEST(ScreenKit, WriteTextLeavesTheCursorBehindAndWritesAnyCode) {
  ScriptedDevice device;
  Screen screen(device);
  screen.move_cursor(15, 15);
  // A literal would end at the NUL, so that byte is appended separately. The four codes, Escape
  // and NUL included, each fill one cell from column 15, which puts the cursor at 19.
  screen.write_text(std::string("=\x10\x1b", 3) + std::string(1, '\0'));
  EXPECT_EQ(screen.cursor_col(), 19);
  EXPECT_EQ(screen.cell(15, 16).ch, 16);
  EXPECT_EQ(screen.cell(15, 17).ch, 27);
  EXPECT_EQ(screen.cell(15, 18).ch, 0);
}

TEST(ScreenKit, ClearScreenTakesTheCurrentBackground) {
  ScriptedDevice device;
  Screen screen(device);
  screen.set_colour(10, 2);
  screen.move_cursor(9, 9);
  screen.clear_screen();
  EXPECT_EQ(screen.cursor_row(), 1);
  EXPECT_EQ(screen.cursor_col(), 1);
  EXPECT_EQ(screen.cell(25, 80).bg, 2);
  EXPECT_EQ(screen.cell(1, 1).bg, 2);
}

// "upper" goes on row 24 and "lower" on row 25. The break after "lower" has no row left to go to,
// so everything moves up by one and the cursor stays on row 25.
TEST(ScreenKit, LineBreakOnTheBottomRowScrollsTheScreen) {
  ScriptedDevice device;
  Screen screen(device);
  screen.move_cursor(24, 1);
  screen.write_line("upper");
  screen.write_line("lower");
  EXPECT_EQ(test::row_text(screen, 23, 1, 5), "upper");
  EXPECT_EQ(test::row_text(screen, 24, 1, 5), "lower");
  EXPECT_EQ(screen.cursor_row(), 25);
}

// read_key has to remember between calls that half a key is still due: first 0, then the code, 'H'
// for Up. poll_key takes the key whole, so the two scripted Ups serve one poll and two reads.
TEST(ScreenKit, PollKeyGivesAnExtendedKeyWholeAndReadKeyInTwoParts) {
  ScriptedDevice device;
  device.up().up().idle();
  Screen screen(device);
  EXPECT_EQ(screen.poll_key(), (Key{true, keys::kUp}));
  EXPECT_EQ(screen.read_key(), 0);
  EXPECT_EQ(screen.read_key(), 'H');
  EXPECT_EQ(screen.poll_key(), std::nullopt);
}

TEST(ScreenKit, PollPresentsOnlyWhenTheModelChanged) {
  ScriptedDevice device;
  device.idle(3);
  Screen screen(device);
  screen.poll_key();
  const int after_first = device.presents;
  screen.move_cursor(1, 1);
  // The count is of changed contents, not of writes. This blank equals the one already there, but
  // it moves the cursor on, so the Z below lands in column 2.
  screen.write_text(" ");  // already a blank in the same colours
  screen.poll_key();
  EXPECT_EQ(device.presents, after_first);
  screen.write_text("Z");
  screen.poll_key();
  EXPECT_EQ(device.presents, after_first + 1);
}

TEST(ScreenKit, ScriptRunningOutFailsInsteadOfHanging) {
  ScriptedDevice device;
  Screen screen(device);
  EXPECT_THROW(wait_for_key(screen), test::ScriptExhausted);
}

}  // namespace
}  // namespace pk::screen
