#pragma once
// What the terminal shows, and the ANSI bytes that bring it to a new grid:
// only the cells that changed, each run of them on a row positioned once;
// and the few controls the terminal gets besides.

#include <optional>
#include <string>
#include <string_view>

#include "screen/device.h"

namespace pk::screen {

// The controls besides the cells.
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kResetAttributes = "\x1b[0m";
inline constexpr std::string_view kClear = "\x1b[2J";
inline constexpr std::string_view kBell = "\a";
inline constexpr std::string_view kEnterAlternateScreen = "\x1b[?1049h";
inline constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";

// A PC colour (0-7, or 0-15) as its ANSI colour: the red and blue bits swap.
int ansi_colour(int pc_colour);
// The SGR sequence that selects the cell's colours and blink.
std::string sgr_of(const Cell& cell);
// "\x1b[row;colH", 1-based.
std::string cursor_to(int row, int col);

class FrontBuffer {
 public:
  // The bytes that turn what the terminal shows into wanted; from then on
  // the terminal is taken to show wanted.
  std::string update(const Grid& wanted);
  // The terminal's contents are unknown (cleared, resized, handed over): the
  // next update draws every cell.
  void forget();

 private:
  void paint_run(std::string& out, const Grid& wanted, int row, int first, int last);

  std::optional<Grid> shown_;
  // The attribute last selected on the terminal, when known.
  std::optional<Cell> attribute_;
};

}  // namespace pk::screen
