#pragma once
// An expected screen for the drive screens: the cyan setup panel that the
// driver draws first, with texts painted on it, compared cell by cell with
// what a screen shows.

#include <gtest/gtest.h>

#include <string_view>

#include "screen/screen.h"
#include "support/scripted_device.h"

namespace pk::drives::test {

// A screen on the scripted device that shows the title screen and the cyan
// panel, as the driver leaves them before each drive screen.
struct PanelScreen {
  PanelScreen();
  pk::test::ScriptedDevice device;
  screen::Screen screen{device};
};

// The cells of a fresh PanelScreen.
screen::Grid cyan_panel();

// Writes text into the expected cells from (row, col) in fg on bg.
void paint(screen::Grid& cells, int row, int col, std::string_view text, int fg, int bg);

// Every cell of rows first_row to last_row equal, or the differing cells.
::testing::AssertionResult same_rows(const screen::Grid& actual, const screen::Grid& expected,
                                     int first_row = 1, int last_row = screen::kRows);

}  // namespace pk::drives::test
