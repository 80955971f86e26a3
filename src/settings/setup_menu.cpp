#include "settings/setup_menu.h"

#include <array>
#include <string_view>

#include "screen/colours.h"
#include "screen/menu.h"

namespace pk::settings {

namespace {

using namespace screen::colour;
constexpr int kDefaultRow = 11;
constexpr int kDefaultCol = 48;

struct Text {
  int row, col, fg, bg;
  std::string_view text;
};

constexpr Text kFixedTexts[] = {
    {7, 27, 15, 3, "SETUP / CONFIGURATION MENU"},
    {9, 20, 1, 3, "Select which file the program should use"},
    {10, 20, 1, 3, "to scan disks for directory listings. The"},
    {11, 20, 1, 3, "current default setting is: "},
};

// What each highlighted item draws, in drawing order: the items (the bar in
// 14 on 4, the others as number and label) and the two description lines.
// The blanks of each text wipe what the previous state drew there.
using ItemState = std::array<Text, 7>;

constexpr std::array<ItemState, 3> kItemStates{{
    {{
        {13, 25, 14, 4, " 1  Norton Utilities LD Command "},
        {15, 25, 14, 3, " 2  "},
        {17, 25, 14, 3, " 3  "},
        {15, 29, 0, 3, "MS-DOS CHKDSK Command            "},
        {17, 29, 0, 3, "Accept Current Default Value     "},
        {19, 12, 11, 3, "        The LD Command is very fast and efficient;        "},
        {20, 12, 11, 3, "        however, it requires the Norton Utilities.        "},
    }},
    {{
        {13, 25, 14, 3, " 1  "},
        {17, 25, 14, 3, " 3  "},
        {13, 29, 0, 3, "Norton Utilities LD Command       "},
        {17, 29, 0, 3, "Accept Current Default Value      "},
        {15, 25, 14, 4, " 2  MS-DOS CHKDSK Command       "},
        {19, 12, 11, 3, "      CHKDSK is a readily available MS-DOS command;       "},
        {20, 12, 11, 3, "        however, it is slower than than Option #1.        "},
    }},
    {{
        {13, 25, 14, 3, " 1  "},
        {15, 25, 14, 3, " 2  "},
        {13, 29, 0, 3, "Norton Utilities LD Command       "},
        {15, 29, 0, 3, "MS-DOS CHKDSK Command             "},
        {17, 25, 14, 4, " 3  Accept Current Default Value  "},
        {19, 12, 11, 3, " Select this option to accept the current default value. "},
        {20, 12, 11, 3, " Do not select this option if current default is `[none]' "},
    }},
}};

constexpr int kKeepItem = 3;

void put(screen::Screen& screen, const Text& text) {
  screen::put_line(screen, text.row, text.col, text.fg, text.bg, text.text);
}

// The current default, cut at the right edge of the screen should a damaged
// settings file have given a long one.
void draw_current_default(screen::Screen& screen, const std::string& scanner_choice) {
  std::string_view shown = scanner_choice;
  if (shown.empty()) shown = "[none]";
  shown = shown.substr(0, screen::kCols - kDefaultCol + 1);
  screen::put_line(screen, kDefaultRow, kDefaultCol, 1, kCyan, shown);
}

void draw_fixed_texts(screen::Screen& screen, const std::string& scanner_choice) {
  for (const Text& text : kFixedTexts) put(screen, text);
  draw_current_default(screen, scanner_choice);
}

void draw_item_state(screen::Screen& screen, int highlighted) {
  for (const Text& text : kItemStates[highlighted - 1]) put(screen, text);
}

// The scanner text that choosing an item sets; the keep item sets none.
void choose(int item, std::string& scanner_choice) {
  if (item == 1) scanner_choice = "LD";
  if (item == 2) scanner_choice = "CHKDSK";
}

}  // namespace

void setup_menu(Context& ctx, const std::string& /*start_dir*/, std::string& scanner_choice,
                std::int16_t& setup_answer) {
  draw_fixed_texts(ctx.screen, scanner_choice);
  int item = 1;
  screen::HighlightMenu menu;
  menu.count = 3;
  menu.draw = [&](int highlighted) { draw_item_state(ctx.screen, highlighted); };
  menu.act = [&](screen::Key key, int& highlighted) {
    if (key.extended) return screen::MenuStep::Refuse;
    int chosen = 0;
    if (key.code == '1' || key.code == '2') {
      chosen = key.code - '0';
    } else if (key.code == '3') {
      // Keeping a scanner needs one to keep; Enter on the item does not ask.
      if (scanner_choice.empty()) return screen::MenuStep::Refuse;
      chosen = kKeepItem;
    } else if (key.code == screen::keys::kEnter) {
      chosen = highlighted;
    } else {
      return screen::MenuStep::Refuse;
    }
    choose(chosen, scanner_choice);
    setup_answer = static_cast<std::int16_t>(chosen);
    return screen::MenuStep::End;
  };
  screen::run_highlight_menu(ctx.screen, item, menu);
}

}  // namespace pk::settings
