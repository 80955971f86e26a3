// The help guide menu and the showing of a help topic's pages.

#include <array>
#include <string>
#include <string_view>

#include "frame/look.h"
#include "frame/menu.h"
#include "help/help.h"
#include "help/help_pages.h"
#include "screen/colours.h"

namespace pk::help {

namespace {

using namespace screen::colour;

// Both the menu and the pages hand this to draw_panel; only their fill differs.
constexpr int kPanelBackground = kBlue;
constexpr int kMenuFill = kMagenta;
constexpr int kPageFill = kGreen;

constexpr int kMenuTitleRow = 7;
constexpr int kMenuTitleCol = 32;
constexpr int kNumberCol = 20;
// The longest item text has 35 characters, so each fits with one to spare.
constexpr std::size_t kTextWidth = 36;

constexpr int kTitleColour = kBrightWhite;
constexpr int kItemColour = kLightGreen;
constexpr int kBodyColour = kBlue;
constexpr int kPromptColour = kLightGreen;

// An item's number is also its topic's number in help_topics, so the two tables must keep the same
// order. The items stand on every second row, from 10 to 20.
constexpr std::array<frame::MenuItem, 6> kItems{{
    {10, " 1  ", "General Information & Overview"},
    {12, " 2  ", "Setup & Configuration: LD vs CHKDSK"},
    {14, " 3  ", "Setup & Configuration: Path Specs"},
    {16, " 4  ", "Setup & Configuration: Drive(s)"},
    {18, " 5  ", "How to Use the GO.BAT File"},
    {20, " 6  ", "Return to the Main Menu"},
}};

// Must stay the number of the last item: a topic added before it moves it up by one.
constexpr int kReturnItem = 6;

// Items are counted from 1, so highlighted must lie between 1 and 6. The bar spans the number and
// the text: 4 + 36 = 40 characters.
void draw_bar(screen::Screen& screen, int highlighted) {
  frame::draw_item_bar(screen, kItems[highlighted - 1], kNumberCol,
                        kItems[0].number.size() + kTextWidth);
}

// Draws the panel first and the text over it, then holds the page until a key is pressed. Which
// key it was makes no difference. The prompt must not be null.
void show_page(screen::Screen& screen, const HelpTopic& topic, const HelpPage& page) {
  frame::draw_panel(screen, kPageFill, kPanelBackground);
  screen::put_line(screen, kHelpTitleRow, topic.title_col, kTitleColour, kPageFill, topic.title);
  for (const HelpLine& line : page.body)
    screen::put_line(screen, line.row, line.col, kBodyColour, kPageFill, line.text);
  screen::put_line(screen, kHelpPromptRow, page.prompt->col, kPromptColour, kPageFill,
                   page.prompt->text);
  screen::wait_for_key(screen);
}

}  // namespace

// Draws each item without the bar; as the menu's on_move it returns the rows to their plain look.
void draw_help_items(screen::Screen& screen) {
  for (const frame::MenuItem& item : kItems)
    frame::draw_item_plain(screen, item, kNumberCol, kItemColour, kMenuFill, kTextWidth);
}

void draw_help_menu(screen::Screen& screen) {
  frame::draw_panel(screen, kMenuFill, kPanelBackground);
  screen::put_line(screen, kMenuTitleRow, kMenuTitleCol, kTitleColour, kMenuFill,
                   "HELP GUIDE MENU");
  draw_help_items(screen);
}

void help_guide(screen::Screen& screen) {
  int item = 1;
  draw_help_menu(screen);
  frame::HighlightMenu menu;
  menu.count = static_cast<int>(kItems.size());
  menu.draw = [&](int highlighted) { draw_bar(screen, highlighted); };
  menu.on_move = [&] { draw_help_items(screen); };
  // The return item is told apart before any topic is shown, as it has none. A topic's pages cover
  // the menu, so the whole menu is drawn again afterwards.
  menu.act = [&](screen::Key key, int& highlighted) {
    const int chosen = frame::chosen_item(key, highlighted, menu.count);
    if (chosen == 0) return frame::MenuStep::Refuse;
    if (chosen == kReturnItem) return frame::MenuStep::End;
    show_help_topic(screen, chosen);
    draw_help_menu(screen);
    return frame::MenuStep::Stay;
  };
  frame::run_highlight_menu(screen, item, menu);
}

// Topics count from 1, so topic 3 is element 2; a number outside the table draws nothing. Returns
// once the last page's key is pressed.
void show_help_topic(screen::Screen& screen, int topic) {
  const std::span<const HelpTopic> topics = help_topics();
  if (topic < 1 || topic > static_cast<int>(topics.size())) return;
  const HelpTopic& shown = topics[static_cast<std::size_t>(topic - 1)];
  for (const HelpPage& page : shown.pages) show_page(screen, shown, page);
}

}  // namespace pk::help
