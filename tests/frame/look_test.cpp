/*
 * Checks the shared look of the program's screens cell by cell: the title screen, the framed
 * panel, the error beep and the key wait. Each test draws on a Screen over a scripted device, then
 * compares characters and colours, including cells that must stay untouched. The colours left
 * current after a drawing are checked too, because later text is written in them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/look.h"
#include "support/scripted_device.h"

namespace pk::frame {
namespace {

namespace keys = screen::keys;
using screen::Cell;
using screen::kCols;
using screen::kRows;
using screen::Screen;
using test::has_text;
using test::ScriptedDevice;

TEST(ProgramLook, TitleScreenIsBlueEverywhereButTheTitle) {
  ScriptedDevice device;
  Screen screen(device);
  // Puts text in other colours near the bottom first, so that the check of each cell proves the
  // title screen clears what was there.
  screen.set_colour(4, 2);
  screen.move_cursor(24, 1);
  screen.write_text("left over");
  draw_title_screen(screen);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const Cell& cell = screen.cell(row, col);
      ASSERT_EQ(cell.bg, 1) << row << "," << col;
      // The title has 20 characters, so it covers columns 30 to 49.
      const bool in_title = row == 3 && col >= 30 && col < 50;
      if (!in_title) {
        ASSERT_EQ(cell.ch, ' ') << row << "," << col;
      }
    }
  }
  EXPECT_TRUE(has_text(screen, 3, 30, "THE PATHKITE PROGRAM", 15, 1));
  EXPECT_EQ(screen.foreground(), 15);
  EXPECT_EQ(screen.background(), 1);
}

TEST(ProgramLook, PanelIsAYellowFrameAroundItsFill) {
  ScriptedDevice device;
  Screen screen(device);
  draw_title_screen(screen);
  draw_panel(screen, 3, 1);
  // The panel is 62 columns wide, 10 to 71: one frame column, 60 of fill and one more frame
  // column. The top edge uses lower half blocks and the bottom edge upper half blocks, so the
  // frame closes neatly around rows 6 to 21.
  EXPECT_TRUE(has_text(screen, 5, 10, std::string(62, '\xdc'), 14, 1));
  EXPECT_TRUE(has_text(screen, 22, 10, std::string(62, '\xdf'), 14, 1));
  for (int row = 6; row <= 21; ++row) {
    EXPECT_TRUE(has_text(screen, row, 10, "\xdb", 14, 1)) << row;
    EXPECT_TRUE(has_text(screen, row, 11, std::string(60, '\xdb'), 3, 1)) << row;
    EXPECT_TRUE(has_text(screen, row, 71, "\xdb", 14, 1)) << row;
  }
  // Outside the panel nothing changed.
  EXPECT_TRUE(has_text(screen, 5, 9, " ", 15, 1));
  EXPECT_TRUE(has_text(screen, 23, 10, " ", 15, 1));
  EXPECT_TRUE(has_text(screen, 3, 30, "THE PATHKITE PROGRAM", 15, 1));
  // The frame's yellow stays current, not the fill colour 3.
  EXPECT_EQ(screen.foreground(), 14);
  EXPECT_EQ(screen.background(), 1);
}

TEST(ProgramLook, PanelTwiceIsThePanelOnce) {
  ScriptedDevice device;
  Screen once(device);
  Screen twice(device);
  draw_title_screen(once);
  draw_title_screen(twice);
  draw_panel(once, 5, 1);
  draw_panel(twice, 5, 1);
  draw_panel(twice, 5, 1);
  EXPECT_EQ(once.cells(), twice.cells());
}

TEST(ProgramLook, ErrorBeepIsTwoTonesAndWaitForKeyTakesOneKey) {
  ScriptedDevice device;
  // F1 is an extended key. wait_for_key must take it whole, so that the following poll returns x
  // and not a remainder of F1.
  device.idle(3).ext(keys::kF1).text("x");
  Screen screen(device);
  error_beep(screen);
  EXPECT_EQ(device.tones, (std::vector<test::Tone>{{600, 3}, {500, 3}}));
  wait_for_key(screen);
  EXPECT_EQ(screen.poll_key(), keys::ch('x'));
}

}  // namespace
}  // namespace pk::frame
