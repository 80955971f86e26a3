/*
 * Each pass redraws the bar and polls for one key, then moves the bar itself or leaves the key to
 * the menu's act.
 */
#include "screen/menu.h"

namespace pk::screen {

int wrap_item(int item, int count) {
  if (item < 1) return count;
  if (item > count) return 1;
  return item;
}

void run_highlight_menu(Screen& screen, int& item, const HighlightMenu& menu) {
  for (;;) {
    // Covers changes made by act as well as moves: with count 3, Up from item 1 gives 0, which
    // becomes 3 here.
    item = wrap_item(item, menu.count);
    menu.draw(item);
    std::optional<Key> key = screen.poll_key();
    if (!key) continue;
    if (key->extended && (key->code == keys::kUp || key->code == keys::kDown)) {
      if (menu.on_move) menu.on_move();
      item += key->code == keys::kUp ? -1 : 1;
      continue;
    }
    switch (menu.act(*key, item)) {
      case MenuStep::Stay:
        break;
      case MenuStep::End:
        return;
      case MenuStep::Refuse:
        error_beep(screen);
        break;
    }
  }
}

}  // namespace pk::screen
