#pragma once
// The on-line help guide.

#include "screen/screen.h"

namespace pk::help {

void help_guide(screen::Screen& screen);
void draw_help_menu(screen::Screen& screen);
void draw_help_items(screen::Screen& screen);
void show_help_topic(screen::Screen& screen, int topic);

}  // namespace pk::help
