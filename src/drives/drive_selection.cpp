// The drive selection menu: a grid of the letters A to Z, "All" and
// "Done!", from which the user builds a new drive list.

#include <string>
#include <string_view>

#include "drives/drive_screens.h"
#include "frame/menu.h"
#include "screen/colours.h"
#include "text/ascii.h"

namespace pk::drives {

namespace {

using namespace screen::colour;

constexpr int kFill = kCyan;
constexpr int kLetterItems = 26;
constexpr int kAllItem = 27;
constexpr int kDoneItem = 28;

constexpr int kGridFirstRow = 15;
constexpr int kGridRows = 5;
constexpr int kGridColumn = 18;
constexpr int kCellStep = 8;  // a five-character cell and three blanks
constexpr std::string_view kCellGap = "   ";

constexpr std::string_view kTexts[] = {
    "Select the drive(s) you want to include in the GO.BAT",
    "file. If you select more than one, select the drives in",
    "the order in which you want them included in the GO.BAT",
    "file. Drives with frequently used directories should be",
    "selected first.",
};

struct CellPlace {
  int row;
  int col;
};

char item_letter(int item) { return static_cast<char>('A' + item - 1); }

// Letters fill the grid column by column; "All" and "Done!" finish the
// sixth column below Z.
CellPlace cell_place(int item) {
  if (item == kAllItem) return {17, 58};
  if (item == kDoneItem) return {19, 58};
  return {kGridFirstRow + (item - 1) % kGridRows,
          kGridColumn + kCellStep * ((item - 1) / kGridRows)};
}

std::string cell_text(int item) {
  if (item == kAllItem) return " All ";
  if (item == kDoneItem) return "Done!";
  return std::string("  ") + item_letter(item) + "  ";
}

// A grid row's cells in item order, side by side.
std::string grid_line(int row) {
  std::string line;
  for (int item = 1; item <= kDoneItem; ++item) {
    if (cell_place(item).row != row) continue;
    if (!line.empty()) line += kCellGap;
    line += cell_text(item);
  }
  return line;
}

void add_drive(std::string& list, char letter) {
  if (list.find(letter) == std::string::npos) list += letter;
}

void draw_pass(screen::Screen& screen, const std::string& list, int item) {
  screen::put_line(screen, 21, 33, kBrightWhite, kFill, list);
  const CellPlace place = cell_place(item);
  screen::put_line(screen, place.row, place.col, kYellow, kRed, cell_text(item));
}

// Home and End jump to the ends of the grid; other extended keys are refused.
frame::MenuStep act_on_extended(screen::Screen& screen, unsigned char scan, int& item) {
  if (scan != screen::keys::kHome && scan != screen::keys::kEnd) return frame::MenuStep::Refuse;
  item = scan == screen::keys::kHome ? 1 : kDoneItem;
  draw_drive_grid(screen);
  return frame::MenuStep::Stay;
}

frame::MenuStep act_on_enter(screen::Screen& screen, std::string& list, int& item) {
  if (item == kAllItem) {
    list.assign(1, '*');
    return frame::MenuStep::End;
  }
  if (item == kDoneItem) return frame::MenuStep::End;
  add_drive(list, item_letter(item));
  draw_drive_grid(screen);
  ++item;
  return frame::MenuStep::Stay;
}

frame::MenuStep act(screen::Screen& screen, std::string& list, screen::Key key, int& item) {
  if (key.extended) return act_on_extended(screen, key.code, item);
  const unsigned char c = text::ascii_upper(key.code);
  if (c >= 'A' && c <= 'A' + kLetterItems - 1) {
    // A typed letter is taken whatever is highlighted; the bar stays.
    add_drive(list, static_cast<char>(c));
    return frame::MenuStep::Stay;
  }
  if (c == screen::keys::kEnter) return act_on_enter(screen, list, item);
  return frame::MenuStep::Refuse;
}

}  // namespace

void draw_drive_grid(screen::Screen& screen) {
  for (int row = kGridFirstRow; row < kGridFirstRow + kGridRows; ++row)
    screen::put_line(screen, row, kGridColumn, kBlack, kFill, grid_line(row));
  screen::put_line(screen, 21, 15, kBrightWhite, kFill, "Drives Selected:");
}

void drive_selection_menu(screen::Screen& screen, std::string& drive_list) {
  drive_list.clear();
  screen::put_line(screen, 7, 32, kBrightWhite, kFill, "DRIVE  SELECTION");
  int row = 9;
  for (std::string_view text : kTexts) screen::put_line(screen, row++, 13, kYellow, kFill, text);
  draw_drive_grid(screen);

  int item = 1;
  frame::HighlightMenu menu;
  menu.count = kDoneItem;
  menu.draw = [&](int highlighted) { draw_pass(screen, drive_list, highlighted); };
  menu.act = [&](screen::Key key, int& highlighted) {
    return act(screen, drive_list, key, highlighted);
  };
  menu.on_move = [&] { draw_drive_grid(screen); };
  frame::run_highlight_menu(screen, item, menu);
}

}  // namespace pk::drives
