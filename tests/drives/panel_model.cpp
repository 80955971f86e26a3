/*
 * Builds the expected side of a screen comparison. A Screen on a scripted device draws the title
 * and the panel, its cells become the starting grid, texts are painted over them, and a range of
 * rows is then compared with what another screen holds. Rows and columns count from 1 here, while
 * the grid is indexed from 0.
 */
#include "drives/panel_model.h"

#include <string>

#include "frame/look.h"

namespace pk::drives::test {

PanelScreen::PanelScreen() {
  frame::draw_title_screen(screen);
  frame::draw_panel(screen, 3, 1);
}

screen::Grid cyan_panel() {
  PanelScreen fresh;
  return fresh.screen.cells();
}

void paint(screen::Grid& cells, int row, int col, std::string_view text, int fg, int bg) {
  for (char c : text) {
    // The low four bits of fg are the colour and 16 or more means blinking, so 30 gives colour 14,
    // blinking. Text does not wrap, so it must fit in its row.
    cells[row - 1][col - 1] =
        screen::Cell{static_cast<unsigned char>(c), static_cast<unsigned char>(fg & 15),
                     static_cast<unsigned char>(bg), fg >= 16};
    ++col;
  }
}

namespace {
std::string describe(const screen::Cell& cell) {
  return "'" + std::string(1, static_cast<char>(cell.ch)) + "' (" + std::to_string(cell.ch) + ") " +
         std::to_string(cell.fg) + (cell.blink ? " blinking" : "") + " on " +
         std::to_string(cell.bg);
}
}  // namespace

::testing::AssertionResult same_rows(const screen::Grid& actual, const screen::Grid& expected,
                                     int first_row, int last_row) {
  constexpr int kMostReported = 8;
  int differences = 0;
  auto failure = ::testing::AssertionFailure();
  for (int row = first_row; row <= last_row; ++row) {
    for (int col = 1; col <= screen::kCols; ++col) {
      const screen::Cell& a = actual[row - 1][col - 1];
      const screen::Cell& e = expected[row - 1][col - 1];
      if (a == e) continue;
      // Differences past the eighth are counted but not described, so the total stays exact while
      // the message stays short.
      if (++differences <= kMostReported)
        failure << "\n  row " << row << " col " << col << ": expected " << describe(e) << ", found "
                << describe(a);
    }
  }
  if (differences == 0) return ::testing::AssertionSuccess();
  return failure << "\n  " << differences << " cell(s) differ";
}

}  // namespace pk::drives::test
