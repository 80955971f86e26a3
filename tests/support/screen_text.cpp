/*
 * Checks text and colours on a screen cell by cell, through a reader function that hides where the
 * cells come from. Characters are compared as CP437 bytes and converted only for the message of a
 * failed check. That message quotes the start of the row by way of row_text.
 */
#include "support/screen_text.h"

#include "text/cp437.h"

namespace pk::test {

std::string row_text(const ShownScreen& shown, int row, int col, int count) {
  std::string text;
  for (int c = col; c < col + count && c <= shown.cols; ++c) text += static_cast<char>(shown.cell(row, c).ch);
  return text;
}

::testing::AssertionResult has_text(const ShownScreen& shown, int row, int col, std::string_view text,
                                    int fg, int bg) {
  // A foreground of 30 means blinking 14: 30 >= 16 sets blink, and 30 & 15 leaves 14.
  const bool blink = fg >= 16;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    // Text too long for the row fails here, before a cell outside the screen is read.
    if (c > shown.cols)
      return ::testing::AssertionFailure() << "text runs past column " << shown.cols << " at row " << row;
    const ShownCell cell = shown.cell(row, c);
    const auto wanted = static_cast<unsigned char>(text[i]);
    if (cell.ch != wanted || cell.fg != (fg & 15) || cell.bg != bg || cell.blink != blink) {
      return ::testing::AssertionFailure()
             << "row " << row << " col " << c << ": expected '" << text::cp437_glyph(wanted) << "' ("
             << int(wanted) << ") " << (fg & 15) << (blink ? " blinking" : "") << " on " << bg << ", found '"
             << text::cp437_glyph(cell.ch) << "' (" << int(cell.ch) << ") " << cell.fg
             << (cell.blink ? " blinking" : "") << " on " << cell.bg << "; row reads \""
             << text::cp437_to_utf8(row_text(shown, row)) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace pk::test
