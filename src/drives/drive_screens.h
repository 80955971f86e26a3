#pragma once
// The screen of the drive list in force, and the drive selection menu.

#include <cstdint>
#include <string>

#include "screen/screen.h"

namespace pk::drives {

// The drive answer becomes 0 (accept the list shown) or 1 (new selections).
void drive_specification_screen(screen::Screen& screen, const std::string& start_dir,
                                const std::string& drive_list, std::int16_t& drive_answer);
// Builds a new drive list.
void drive_selection_menu(screen::Screen& screen, std::string& drive_list);
void draw_drive_grid(screen::Screen& screen);

}  // namespace pk::drives
