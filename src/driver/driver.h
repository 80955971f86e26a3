#pragma once
// Start-up and the main loop.

#include <string>

#include "driver/context.h"
#include "driver/values.h"

namespace pk::driver {

// Runs CD > $$$$$$$$.$$$ and reads the current drive and directory from it.
void capture_start_dir(Context& ctx, std::string& start_dir);
// Title screen, main menu and the work of the chosen item, for ever; the
// program ends by ProgramEnd from inside.
[[noreturn]] void main_loop(Context& ctx, SharedValues& values);

}  // namespace pk::driver
