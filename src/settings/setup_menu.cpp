#include "settings/setup_menu.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "frame/menu.h"
#include "screen/colours.h"

namespace pk::settings {

namespace {

using namespace screen::colour;

constexpr int kFill = kCyan;
constexpr int kDefaultRow = 11;
constexpr int kDefaultCol = 48;
constexpr int kItemCol = 25;
constexpr int kDescriptionRow = 19;
constexpr int kDescriptionCol = 12;

constexpr screen::PlacedText kFixedTexts[] = {
    {7, 27, kBrightWhite, "SETUP / CONFIGURATION MENU"},
    {9, 20, kBlue, "Select which file the program should use"},
    {10, 20, kBlue, "to scan disks for directory listings. The"},
    {kDefaultRow, 20, kBlue, "current default setting is: "},
};

// Numbered as the answers they give.
constexpr std::array<frame::MenuItem, 3> kItems{{
    {13, " 1  ", "Norton Utilities LD Command"},
    {15, " 2  ", "MS-DOS CHKDSK Command"},
    {17, " 3  ", "Accept Current Default Value"},
}};

constexpr int kKeepItem = static_cast<int>(SetupAnswer::Keep);

// How each highlighted item is drawn: the widths of the bar and of the plain
// items' texts, whose blanks wipe what the previous state drew there, and
// the two lines that describe the item.
struct ItemState {
  std::size_t bar_width;
  std::size_t plain_width;
  std::array<std::string_view, 2> description;
};

constexpr std::array<ItemState, 3> kItemStates{{
    {32,
     33,
     {"        The LD Command is very fast and efficient;        ",
      "        however, it requires the Norton Utilities.        "}},
    {32,
     34,
     {"      CHKDSK is a readily available MS-DOS command;       ",
      "        however, it is slower than than Option #1.        "}},
    {34,
     34,
     {" Select this option to accept the current default value. ",
      " Do not select this option if current default is `[none]' "}},
}};

// The current default, cut at the right edge of the screen should a damaged
// settings file have given a long one.
void draw_current_default(screen::Screen& screen, const std::string& scanner_choice) {
  std::string_view shown = scanner_choice;
  if (shown.empty()) shown = "[none]";
  shown = shown.substr(0, screen::kCols - kDefaultCol + 1);
  screen::put_line(screen, kDefaultRow, kDefaultCol, kBlue, kFill, shown);
}

void draw_fixed_texts(screen::Screen& screen, const std::string& scanner_choice) {
  screen::put_lines(screen, kFill, kFixedTexts);
  draw_current_default(screen, scanner_choice);
}

void draw_item_state(screen::Screen& screen, int highlighted) {
  const ItemState& state = kItemStates[highlighted - 1];
  for (int item = 1; item <= static_cast<int>(kItems.size()); ++item) {
    if (item == highlighted)
      frame::draw_item_bar(screen, kItems[item - 1], kItemCol, state.bar_width);
    else
      frame::draw_item_plain(screen, kItems[item - 1], kItemCol, kBlack, kFill,
                              state.plain_width);
  }
  for (std::size_t line = 0; line < state.description.size(); ++line)
    screen::put_line(screen, kDescriptionRow + static_cast<int>(line), kDescriptionCol,
                     kLightCyan, kFill, state.description[line]);
}

}  // namespace

void setup_menu(Context& ctx, std::string& scanner_choice, SetupAnswer& setup_answer) {
  draw_fixed_texts(ctx.screen, scanner_choice);
  int item = 1;
  frame::HighlightMenu menu;
  menu.count = static_cast<int>(kItems.size());
  menu.draw = [&](int highlighted) { draw_item_state(ctx.screen, highlighted); };
  menu.act = [&](screen::Key key, int& highlighted) {
    const int chosen = frame::chosen_item(key, highlighted, menu.count);
    if (chosen == 0) return frame::MenuStep::Refuse;
    // Keeping a scanner needs one to keep; Enter on the item does not ask.
    if (chosen == kKeepItem && key.code != screen::keys::kEnter && scanner_choice.empty())
      return frame::MenuStep::Refuse;
    setup_answer = static_cast<SetupAnswer>(chosen);
    apply_setup_answer(setup_answer, scanner_choice);
    return frame::MenuStep::End;
  };
  frame::run_highlight_menu(ctx.screen, item, menu);
}

}  // namespace pk::settings
