// The screen of the drive list in force, and the choice
// between keeping it and making new selections.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/drive_screens.h"
#include "frame/menu.h"
#include "screen/colours.h"

namespace pk::drives {

namespace {

using namespace screen::colour;

constexpr int kFill = kCyan;
constexpr int kListColour = kBlue;
constexpr int kLastColumn = screen::kCols;

// The list's own line, or the first of its rows when it has seven entries or more.
constexpr int kOneLineRow = 14;
constexpr std::size_t kOneLineMost = 6;
constexpr std::size_t kPerRow = 6;
constexpr std::size_t kMostRows = 5;
// Column of the units digit of a row's first number; each entry after it is
// eight columns further on.
constexpr int kFirstUnitsColumn = 20;

struct ListLine {
  int row;
  int col;
  std::string text;
};

// How the rows of a long list are spread: the smallest lists leave a blank
// row between rows, the largest use consecutive rows.
struct RowSpread {
  std::size_t most_entries;
  int first_row;
  int step;
};

constexpr std::array<RowSpread, 3> kRowSpreads{{
    {12, 13, 2},
    {18, 12, 2},
    {SIZE_MAX, 12, 1},
}};

std::string entry_text(std::size_t number, char letter) {
  return std::to_string(number) + ' ' + letter + ':';
}

// Three blanks, the number right-aligned in two places, then the entry.
std::string later_grid_entry(std::size_t number, char letter) {
  std::string digits = std::to_string(number);
  if (digits.size() < 2) digits.insert(0, 1, ' ');
  return "   " + digits + ' ' + letter + ':';
}

// Two to six entries on one centred line.
ListLine one_line(std::string_view list) {
  std::string text = entry_text(1, list[0]);
  for (std::size_t k = 2; k <= list.size(); ++k) text += "   " + entry_text(k, list[k - 1]);
  const int col = (screen::kCols - static_cast<int>(text.size())) / 2;
  return {kOneLineRow, col, text};
}

// One row of the grid from entry `first` (0-based) for at most `most`
// entries; a row never runs past the last column, so an over-long row stops
// at the last entry that fits whole.
ListLine grid_row(std::string_view list, int row, std::size_t first, std::size_t most) {
  const std::size_t first_number = first + 1;
  const int col = kFirstUnitsColumn + 1 - static_cast<int>(std::to_string(first_number).size());
  std::string text = entry_text(first_number, list[first]);
  const std::size_t end = std::min(list.size(), first + most);
  for (std::size_t i = first + 1; i < end; ++i) {
    std::string entry = later_grid_entry(i + 1, list[i]);
    if (col + static_cast<int>(text.size() + entry.size()) - 1 > kLastColumn) break;
    text += entry;
  }
  return {row, col, text};
}

// Seven entries or more: rows of six, the last row taking all that is left.
std::vector<ListLine> grid_lines(std::string_view list) {
  const RowSpread& spread =
      *std::find_if(kRowSpreads.begin(), kRowSpreads.end(),
                    [&](const RowSpread& s) { return list.size() <= s.most_entries; });
  const std::size_t rows = std::min(kMostRows, (list.size() + kPerRow - 1) / kPerRow);
  std::vector<ListLine> lines;
  for (std::size_t r = 0; r < rows; ++r) {
    const bool last = r + 1 == rows;
    const int row = spread.first_row + static_cast<int>(r) * spread.step;
    lines.push_back(grid_row(list, row, r * kPerRow, last ? list.size() : kPerRow));
  }
  return lines;
}

std::vector<ListLine> drive_list_lines(std::string_view list) {
  if (list.empty()) return {{kOneLineRow, 30, "No Default Drive(s)."}};
  if (list == "*") return {{kOneLineRow, 26, "All Availables Drives: C - Z"}};
  if (list.size() == 1) return {{kOneLineRow, 39, std::string(1, list[0]) + ':'}};
  if (list.size() <= kOneLineMost) return {one_line(list)};
  return grid_lines(list);
}

constexpr std::array<frame::MenuItem, 2> kChoices{{
    {18, " 1  ", "Accept Default Drives As Shown"},
    {20, " 2  ", "Make New Selections"},
}};

constexpr int kNewSelectionsItem = 2;

constexpr int kChoiceColumn = 23;
constexpr std::size_t kBarWidth = 35;
constexpr std::size_t kPlainTextWidth = 36;

void draw_choices(screen::Screen& screen, int highlighted) {
  for (int item = 1; item <= static_cast<int>(kChoices.size()); ++item) {
    if (item == highlighted)
      frame::draw_item_bar(screen, kChoices[item - 1], kChoiceColumn, kBarWidth);
    else
      frame::draw_item_plain(screen, kChoices[item - 1], kChoiceColumn, kBlack, kFill,
                              kPlainTextWidth);
  }
}

// A digit chooses its item at once; Enter chooses the highlighted one.
frame::MenuStep choose(screen::Key key, int& item) {
  const int chosen = frame::chosen_item(key, item, static_cast<int>(kChoices.size()));
  if (chosen == 0) return frame::MenuStep::Refuse;
  item = chosen;
  return frame::MenuStep::End;
}

}  // namespace

void drive_specification_screen(screen::Screen& screen, const std::string& drive_list,
                                DriveAnswer& drive_answer) {
  screen::put_line(screen, 7, 31, kBrightWhite, kFill, "DRIVE SPECIFICATION");
  screen::put_line(screen, 9, 24, kYellow, kFill, "The default drive specifications");
  screen::put_line(screen, 10, 27, kYellow, kFill, "are listed below in order:");
  for (const ListLine& line : drive_list_lines(drive_list))
    screen::put_line(screen, line.row, line.col, kListColour, kFill, line.text);

  int item = 1;
  frame::HighlightMenu menu;
  menu.count = static_cast<int>(kChoices.size());
  menu.draw = [&](int highlighted) { draw_choices(screen, highlighted); };
  menu.act = choose;
  frame::run_highlight_menu(screen, item, menu);
  drive_answer = item == kNewSelectionsItem ? DriveAnswer::NewSelections : DriveAnswer::Accept;
}

}  // namespace pk::drives
