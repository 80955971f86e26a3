/*
 * Checks how a grid of PC cells becomes terminal output: the colour mapping, the SGR string of a
 * cell, and FrontBuffer, which remembers what it last drew and returns only the bytes for the
 * difference. Full redraws are played onto a Canvas and compared cell by cell, small changes
 * against the exact bytes expected. As FrontBuffer carries state from one update to the next, the
 * tests of differences begin with an update whose output is ignored.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "text/cp437.h"
#include "screen/terminal_paint.h"

namespace pk::screen {
namespace {

// A small reader of what FrontBuffer writes: cursor positioning, SGR and
// UTF-8 glyphs, onto a canvas of glyphs and the SGR that was in force.
struct Canvas {
  struct Spot {
    std::string glyph;
    std::string sgr;
  };
  std::array<std::array<Spot, kCols>, kRows> spots{};
  std::string stray;  // anything that is not one of the three

  // Position and SGR begin anew with each call, so the bytes must place the cursor and select an
  // attribute themselves. The function returns void because the ASSERT macros leave it with a
  // plain return.
  void apply(std::string_view bytes) {
    std::string sgr;
    int row = 0;
    int col = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (bytes.compare(i, 2, "\x1b[") == 0) {
        const std::size_t end = bytes.find_first_of("Hm", i);
        ASSERT_NE(end, std::string_view::npos);
        const std::string_view params = bytes.substr(i + 2, end - i - 2);
        if (bytes[end] == 'm') {
          // The newest SGR replaces the one before instead of adding to it. That is right only
          // because sgr_of begins each one with 0, which resets everything.
          sgr = std::string(bytes.substr(i, end - i + 1));
        } else {
          const std::size_t semi = params.find(';');
          // The terminal counts from 1 and the array from 0: "\x1b[3;30H" sets row 2 and column
          // 29.
          row = std::stoi(std::string(params.substr(0, semi))) - 1;
          col = std::stoi(std::string(params.substr(semi + 1))) - 1;
        }
        i = end + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(bytes[i]);
      std::size_t length = 1;
      // The lead byte tells the length of a UTF-8 character: 0xe2 stands before two more bytes, so
      // all three go into one spot.
      if (lead >= 0xf0) length = 4;
      else if (lead >= 0xe0) length = 3;
      else if (lead >= 0xc0) length = 2;
      if (lead < 0x20 || lead == 0x7f) stray += bytes[i];
      ASSERT_LT(row, kRows);
      // The canvas does not wrap. After the last column the writer must position the cursor again,
      // or the next glyph fails here.
      ASSERT_LT(col, kCols);
      spots[row][col] = {std::string(bytes.substr(i, length)), sgr};
      ++col;
      i += length;
    }
  }
};

::testing::AssertionResult shows(const Canvas& canvas, const Grid& grid) {
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      const Cell& cell = grid[r][c];
      const Canvas::Spot& spot = canvas.spots[r][c];
      // Stops at the first cell that differs and reports it counted from 1. The message leaves out
      // the Escape that begins each SGR, so it prints as text and does not recolour the terminal.
      if (spot.glyph != text::cp437_glyph(cell.ch) || spot.sgr != sgr_of(cell))
        return ::testing::AssertionFailure()
               << "row " << r + 1 << " col " << c + 1 << " shows '" << spot.glyph << "' with "
               << spot.sgr.substr(1) << " for code " << int(cell.ch) << " with "
               << sgr_of(cell).substr(1);
    }
  }
  return ::testing::AssertionSuccess();
}

// Every CP437 code once, in changing colours, blinking now and then.
Grid every_code_grid() {
  Grid grid{};
  for (int i = 0; i < kRows * kCols; ++i) {
    Cell& cell = grid[i / kCols][i % kCols];
    cell.ch = static_cast<unsigned char>(i % 256);
    cell.fg = static_cast<unsigned char>(i % 16);
    cell.bg = static_cast<unsigned char>((i / 16) % 8);
    // Foreground and background together repeat every 128 cells, and 7 shares no factor with 128.
    // Within 896 cells each colour pair therefore occurs both blinking and steady.
    cell.blink = i % 7 == 0;
  }
  return grid;
}

TEST(TerminalColours, PcColoursBecomeAnsiBySwappingRedAndBlue) {
  // The PC has blue in bit 0 and red in bit 2, ANSI the other way round: 1 becomes 4, and 3
  // becomes 6. The bright bit stays, so 9 becomes 12.
  constexpr std::array<int, 16> kAnsi{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(ansi_colour(pc), kAnsi[pc]) << "PC colour " << pc;
}

TEST(TerminalColours, SgrSelectsForegroundBackgroundAndBlink) {
  struct Case {
    Cell cell;
    const char* sgr;
  };
  // Bright foregrounds count from 90 and the others from 30. PC colour 14 is ANSI 11, bright 3,
  // and so 93; background 1 is ANSI 4 and so 44.
  const Case cases[] = {
      {{'A', 7, 0, false}, "\x1b[0;37;40m"},
      {{'A', 14, 1, false}, "\x1b[0;93;44m"},  // yellow on blue
      {{'A', 1, 2, false}, "\x1b[0;34;42m"},   // blue on green
      {{'A', 4, 6, false}, "\x1b[0;31;43m"},   // red on brown
      {{'A', 8, 3, false}, "\x1b[0;90;46m"},   // dark grey on cyan
      {{'A', 15, 4, true}, "\x1b[0;97;41;5m"},  // blinking bright white on red
  };
  for (const Case& c : cases) EXPECT_EQ(sgr_of(c.cell), c.sgr) << "fg " << int(c.cell.fg);
}

TEST(TerminalFrontBuffer, FirstUpdateDrawsEveryCellAsItsGlyph) {
  const Grid grid = every_code_grid();
  FrontBuffer front;
  Canvas canvas;
  canvas.apply(front.update(grid));
  EXPECT_TRUE(shows(canvas, grid));
  EXPECT_EQ(canvas.stray, "") << "raw control bytes reached the terminal";
}

TEST(TerminalFrontBuffer, UnchangedGridWritesNothing) {
  const Grid grid = every_code_grid();
  FrontBuffer front;
  front.update(grid);
  EXPECT_EQ(front.update(grid), "");
}

TEST(TerminalFrontBuffer, OnlyChangedCellsAreWrittenEachRunPositionedOnce) {
  Grid grid{};
  FrontBuffer front;
  front.update(grid);
  const Cell bar{'X', 14, 4, false};
  // Two runs in one attribute. Index 2, 29 is row 3, column 30 on the terminal. The second run
  // needs a new position but no new SGR, since moving the cursor leaves the attribute in force.
  for (int c = 29; c < 32; ++c) grid[2][c] = bar;
  grid[19][11] = bar;
  grid[19][12] = Cell{'y', 14, 4, false};
  const std::string expected =
      cursor_to(3, 30) + sgr_of(bar) + "XXX" + cursor_to(20, 12) + "Xy";
  EXPECT_EQ(front.update(grid), expected);
}

TEST(TerminalFrontBuffer, AnAttributeIsSelectedOnlyWhenItChanges) {
  Grid grid{};
  FrontBuffer front;
  front.update(grid);
  grid[0][0] = Cell{'a', 10, 2, false};
  grid[0][1] = Cell{'b', 10, 2, false};
  grid[0][2] = Cell{'c', 10, 2, true};
  // Copied before the cell is overwritten, so that 'd' has the grid's default colours. It needs an
  // SGR of its own, as does 'c', which differs from 'b' only in blinking.
  const Cell plain = grid[0][3];
  grid[0][3] = Cell{'d', plain.fg, plain.bg, false};
  EXPECT_EQ(front.update(grid), cursor_to(1, 1) + sgr_of(grid[0][0]) + "ab" +
                                    sgr_of(grid[0][2]) + "c" + sgr_of(grid[0][3]) + "d");
}

TEST(TerminalFrontBuffer, AfterForgettingEverythingIsDrawnAgain) {
  const Grid grid = every_code_grid();
  FrontBuffer front;
  front.update(grid);
  // Without this the second update would return nothing, as the grid has not changed. The canvas
  // is empty, so it matches only if every cell is drawn again.
  front.forget();
  Canvas canvas;
  canvas.apply(front.update(grid));
  EXPECT_TRUE(shows(canvas, grid));
}

}  // namespace
}  // namespace pk::screen
