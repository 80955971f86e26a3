#pragma once
// The highlight-bar menu that every menu screen shares: a 1-based
// highlighted item that wraps at both ends, a pass that draws and then
// waits for a key, Up and Down moving the bar, and the error beep for a key
// that the menu refuses.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "screen/screen.h"
#include "text/ascii.h"

namespace pk::frame {

enum class MenuStep {
  Stay,    // the key was taken; next pass
  End,     // the menu ends
  Refuse,  // the error beep; next pass
};

struct HighlightMenu {
  int count = 0;
  // Draws the pass for the highlighted item.
  std::function<void(int item)> draw;
  // Acts on every key but Up and Down; may change the highlighted item.
  std::function<MenuStep(screen::Key key, int& item)> act;
  // Called when Up or Down moved the bar (to take the bar off the items).
  std::function<void()> on_move = {};
};

// An item of a menu: its row, its number field (" 1  ") and its text.
struct MenuItem {
  int row;
  std::string_view number;
  std::string_view text;
};

// The item as the bar: number field and text as one text of width
// characters, yellow on red, at the column.
void draw_item_bar(screen::Screen& screen, const MenuItem& item, int col, std::size_t width);
// The item plain: its number field in yellow on the fill at the column, and
// its text, padded to width, in text_fg on the fill four columns on.
void draw_item_plain(screen::Screen& screen, const MenuItem& item, int col, int text_fg, int fill,
                     std::size_t width);

// The item that a key chooses: a digit 1 to count, or Enter for the
// highlighted item; 0 for any other key.
int chosen_item(screen::Key key, int highlighted, int count);

// Wraps the item into 1..count (0 becomes count, count + 1 becomes 1).
int wrap_item(int item, int count);

// Runs the menu until act answers End. item holds the highlighted item
// throughout and when the menu ends.
void run_highlight_menu(screen::Screen& screen, int& item, const HighlightMenu& menu);

}  // namespace pk::frame
