/*
 * Draws the title screen and the framed panel at fixed screen positions, and sounds the error
 * beep.
 */
#include "frame/look.h"

#include <string>

#include "screen/colours.h"

namespace pk::frame {

namespace {
constexpr unsigned char kFullBlock = 219;
constexpr unsigned char kLowerHalf = 220;
constexpr unsigned char kUpperHalf = 223;
}  // namespace

void draw_title_screen(screen::Screen& screen) {
  screen.set_text_mode();
  screen.set_colour(screen::colour::kBrightWhite, screen::colour::kBlue);
  screen.clear_screen();
  screen.move_cursor(3, 30);
  screen.write_line("THE PATHKITE PROGRAM");
}

// The fill takes columns 11 to 70 of rows 6 to 21; the frame goes round it at columns 10 and 71,
// hence 62 characters across for 60 inside.
void draw_panel(screen::Screen& screen, int fill, int bg) {
  const std::string blocks(60, static_cast<char>(kFullBlock));
  const std::string block(1, static_cast<char>(kFullBlock));
  screen.set_colour(fill, bg);
  for (int row = 6; row <= 21; ++row) {
    screen.move_cursor(row, 11);
    screen.write_text(blocks);
  }
  screen.set_colour(screen::colour::kYellow);
  screen.move_cursor(5, 10);
  // Lower halves in row 5 and upper halves in row 22 touch the sides of the frame; the other half
  // of those cells shows bg.
  screen.write_text(std::string(62, static_cast<char>(kLowerHalf)));
  for (int row = 6; row <= 21; ++row) {
    screen.move_cursor(row, 10);
    screen.write_text(block);
    screen.move_cursor(row, 71);
    screen.write_line(block);
  }
  screen.move_cursor(22, 10);
  screen.write_text(std::string(62, static_cast<char>(kUpperHalf)));
}

void error_beep(screen::Screen& screen) {
  screen.play_tone(600, 3);
  screen.play_tone(500, 3);
}

}  // namespace pk::frame
