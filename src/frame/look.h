#pragma once
// The program's own look on the screen kit: its title screen, the framed
// panel that its screens stand in, and its error beep.

#include "screen/screen.h"

namespace pk::frame {

// Bright white on blue, cleared, "THE PATHKITE PROGRAM" at row 3, column 30.
void draw_title_screen(screen::Screen& screen);
// The framed panel over rows 5-22, columns 10-71; leaves colours 14 on bg.
void draw_panel(screen::Screen& screen, int fill, int bg);
// 600 Hz then 500 Hz, 3 ticks each.
void error_beep(screen::Screen& screen);

}  // namespace pk::frame
