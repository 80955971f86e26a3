#pragma once
// Text and colours read back from a screen, the same way for every screen
// the tests look at: the screen kit's cells, a frame the device was shown,
// and the pseudo-terminal's screen.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace pk::test {

// A cell as the tests compare it: a CP437 character and PC colour numbers
// (-1 for a colour outside them).
struct ShownCell {
  unsigned char ch = ' ';
  int fg = 7;
  int bg = 0;
  bool blink = false;
};

// A screen read a cell at a time, 1-based, cols wide.
struct ShownScreen {
  int cols = 80;
  std::function<ShownCell(int row, int col)> cell;
};

// The CP437 text of a row from a column, count characters long (to the
// last column at most).
std::string row_text(const ShownScreen& shown, int row, int col = 1, int count = 80);

// True when the cells hold the CP437 text from (row, col) in the colours fg
// on bg (fg 16-31 meaning blinking fg-16); otherwise says what differs.
::testing::AssertionResult has_text(const ShownScreen& shown, int row, int col, std::string_view text,
                                    int fg, int bg);

}  // namespace pk::test
