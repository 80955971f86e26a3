#pragma once
// The screen of the drive list in force, and the drive selection menu.

#include <cstdint>
#include <string>

#include "screen/screen.h"

namespace pk::drives {

// Whether the drive list shown is kept or new selections are to be made.
enum class DriveAnswer : std::int16_t { Accept = 0, NewSelections = 1 };

// Leaves the answer of the screen in drive_answer when the screen ends.
void drive_specification_screen(screen::Screen& screen, const std::string& drive_list,
                                DriveAnswer& drive_answer);
// Builds a new drive list.
void drive_selection_menu(screen::Screen& screen, std::string& drive_list);
void draw_drive_grid(screen::Screen& screen);

}  // namespace pk::drives
