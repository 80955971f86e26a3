#pragma once
// The highlight-bar menu that every menu screen shares: a 1-based
// highlighted item that wraps at both ends, a pass that draws and polls
// without waiting, Up and Down moving the bar, and the error beep for a key
// that the menu refuses.

#include <functional>

#include "screen/screen.h"

namespace pk::screen {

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
  std::function<MenuStep(Key key, int& item)> act;
  // Called when Up or Down moved the bar (to take the bar off the items).
  std::function<void()> on_move = {};
};

// Wraps the item into 1..count (0 becomes count, count + 1 becomes 1).
int wrap_item(int item, int count);

// Runs the menu until act answers End. item holds the highlighted item
// throughout and when the menu ends.
void run_highlight_menu(Screen& screen, int& item, const HighlightMenu& menu);

}  // namespace pk::screen
