/*
 * Turns a grid of cells into the ANSI bytes that show it. update compares the grid with the one it
 * was last given, and paint_run writes each changed run, selecting colours only where they differ.
 * That memory holds only if the caller writes the bytes out, and forget drops it.
 */
#include "screen/terminal_paint.h"

#include "text/cp437.h"

namespace pk::screen {

namespace {

bool same_attribute(const Cell& a, const Cell& b) {
  return a.fg == b.fg && a.bg == b.bg && a.blink == b.blink;
}

}  // namespace

int ansi_colour(int pc_colour) {
  const int red = (pc_colour >> 2) & 1;
  const int blue = pc_colour & 1;
  // Bits 1 and 3 stay in place: 6 gives 2 | 0 | 1 = 3.
  return (pc_colour & 0b1010) | (blue << 2) | red;
}

std::string sgr_of(const Cell& cell) {
  const int fg = cell.fg & 15;
  // 12 is in the upper half, so it gives 90 + ansi_colour(4) = 91.
  const int fg_code = fg < 8 ? 30 + ansi_colour(fg) : 90 + ansi_colour(fg - 8);
  const int bg_code = 40 + ansi_colour(cell.bg & 7);
  // The leading 0 ends a blink that an earlier cell selected.
  std::string sgr = "\x1b[0;" + std::to_string(fg_code) + ';' + std::to_string(bg_code);
  if (cell.blink) sgr += ";5";
  return sgr + 'm';
}

std::string cursor_to(int row, int col) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
}

std::string FrontBuffer::update(const Grid& wanted) {
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    const auto changed = [&](int col) {
      return !shown_ || (*shown_)[row][col] != wanted[row][col];
    };
    int col = 0;
    while (col < kCols) {
      if (!changed(col)) {
        ++col;
        continue;
      }
      const int first = col;
      while (col < kCols && changed(col)) ++col;
      paint_run(out, wanted, row, first, col);
    }
  }
  shown_ = wanted;
  return out;
}

void FrontBuffer::paint_run(std::string& out, const Grid& wanted, int row, int first, int last) {
  // The grid counts from 0, the terminal from 1.
  out += cursor_to(row + 1, first + 1);
  for (int col = first; col < last; ++col) {
    const Cell& cell = wanted[row][col];
    if (!attribute_ || !same_attribute(*attribute_, cell)) {
      out += sgr_of(cell);
      attribute_ = cell;
    }
    out += text::cp437_glyph(cell.ch);
  }
}

void FrontBuffer::forget() {
  shown_.reset();
  attribute_.reset();
}

}  // namespace pk::screen
