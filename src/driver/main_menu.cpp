/*
 * Shows the five-item main menu and turns a key press into a number for the caller. The shared
 * highlight menu drives it through two callbacks, one that draws the items and one that judges a
 * key. Items 1 to 3 just end the menu, item 4 runs the shell-out before ending it, and item 5
 * leaves by an exception, so no choice is stored for it.
 */
#include "driver/main_menu.h"

#include <array>
#include <string>

#include "frame/menu.h"
#include "screen/colours.h"

namespace pk::driver {

namespace {

using namespace screen::colour;

constexpr std::array<frame::MenuItem, 5> kItems{{
    {9, " 1  ", "Create/Update GO.BAT File"},
    {11, " 2  ", "Setup/Configuration"},
    {13, " 3  ", "On-line Help Guide"},
    {15, " 4  ", "Shell to DOS"},
    {17, " 5  ", "EXIT the Program"},
}};

// One per item, 58 characters: the sentence centred between blanks.
constexpr std::array<std::string_view, 5> kDescriptions{{
    "  Select this option to create or update the GO.BAT File  ",
    "   Select this option to setup & configure the program    ",
    "        Select this option to obtain on-line help         ",
    "    Select this option to temporarily shell out to DOS    ",
    "          Select this option to exit the program          ",
}};

constexpr int kShellItem = 4;
constexpr int kExitItem = 5;

// The plain items' texts are padded so that they wipe out the bar that an
// item may have carried on the previous pass.
std::size_t plain_width(int highlighted) {
  switch (highlighted) {
    case 1: return 32;
    case 2: return 35;
    case 3: return 36;
    default: return 37;
  }
}

void draw_items(screen::Screen& screen, int highlighted) {
  // A number outside 1 to 4, such as 0 or 9, puts the bar on the exit item, which keeps bar - 1
  // within the five descriptions.
  const int bar = highlighted >= 1 && highlighted <= 4 ? highlighted : kExitItem;
  for (int i = 1; i <= 5; ++i) {
    if (i == bar)
      frame::draw_item_bar(screen, kItems[i - 1], 25, 30);
    else
      frame::draw_item_plain(screen, kItems[i - 1], 25, kBlue, kGreen, plain_width(bar));
  }
  screen::put_line(screen, 20, 12, kLightGreen, kGreen, kDescriptions[bar - 1]);
}

// The exception unwinds to run in main.cpp, which restores the terminal and returns status 0; the
// cursor goes to the bottom row first so that the prompt comes below the screen.
[[noreturn]] void exit_program(screen::Screen& screen) {
  screen.move_cursor(25, 1);
  throw frame::ProgramEnd{0};
}

}  // namespace

void main_menu(Context& ctx, std::int16_t& choice) {
  screen::put_line(ctx.screen, 7, 35, kBrightWhite, kGreen, "MAIN MENU");
  int item = 1;
  frame::HighlightMenu menu;
  menu.count = 5;
  menu.draw = [&](int highlighted) { draw_items(ctx.screen, highlighted); };
  menu.act = [&](screen::Key key, int& highlighted) {
    const int chosen = frame::chosen_item(key, highlighted, menu.count);
    if (chosen == 0) return frame::MenuStep::Refuse;
    if (chosen == kExitItem) exit_program(ctx.screen);
    if (chosen == kShellItem) shell_out(ctx);
    highlighted = chosen;
    return frame::MenuStep::End;
  };
  run_highlight_menu(ctx.screen, item, menu);
  choice = static_cast<std::int16_t>(item);
}

void shell_out(Context& ctx) {
  ctx.screen.clear_screen();
  ctx.shell.run_command("CLS");
  // 30 blanks before 20 characters here, and 25 before 30 below, roughly centre both lines on 80
  // columns.
  ctx.shell.run_command("echo" + std::string(30, ' ') + "THE PATHKITE PROGRAM");
  ctx.shell.run_command("echo.");
  ctx.shell.run_command("echo" + std::string(25, ' ') + "Type EXIT to return to Program");
  ctx.shell.run_command("echo.");
  ctx.shell.run_command("");
}

}  // namespace pk::driver
