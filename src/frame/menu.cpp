/*
 * Draws menu items and runs the key loop that the menus share. The loop handles Up, Down and
 * wrapping itself and leaves other keys to the menu's act callback, which decides whether it goes
 * on. The highlighted item is the caller's variable, so the choice is read from it afterwards.
 */
#include "frame/menu.h"

#include "frame/look.h"
#include "screen/colours.h"

namespace pk::frame {

namespace colour = screen::colour;
namespace keys = screen::keys;

void draw_item_bar(screen::Screen& screen, const MenuItem& item, int col, std::size_t width) {
  screen::put_line(screen, item.row, col, colour::kYellow, colour::kRed,
                   text::padded(std::string(item.number) + std::string(item.text), width));
}

void draw_item_plain(screen::Screen& screen, const MenuItem& item, int col, int text_fg, int fill,
                     std::size_t width) {
  screen::put_line(screen, item.row, col, colour::kYellow, fill, item.number);
  // The text starts where the number field ends: " 1  " at column 23 puts it at 27.
  screen::put_line(screen, item.row, col + static_cast<int>(item.number.size()), text_fg, fill,
                   text::padded(item.text, width));
}

int chosen_item(screen::Key key, int highlighted, int count) {
  if (key.extended) return 0;
  if (key.code == keys::kEnter) return highlighted;
  if (key.code >= '1' && key.code < '1' + count) return key.code - '0';
  return 0;
}

int wrap_item(int item, int count) {
  if (item < 1) return count;
  if (item > count) return 1;
  return item;
}

void run_highlight_menu(screen::Screen& screen, int& item, const HighlightMenu& menu) {
  for (;;) {
    // Wrapping waits until here, so a move or act may leave item one step outside the range: Up on
    // item 1 of 2 gives 0, which becomes 2.
    item = wrap_item(item, menu.count);
    menu.draw(item);
    // Nothing changes on the menu until a key comes.
    const screen::Key key = screen.wait_key();
    if (key.extended && (key.code == keys::kUp || key.code == keys::kDown)) {
      if (menu.on_move) menu.on_move();
      item += key.code == keys::kUp ? -1 : 1;
      continue;
    }
    switch (menu.act(key, item)) {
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

}  // namespace pk::frame
