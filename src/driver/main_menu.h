#pragma once
// The main menu, the shell-out and the exit item.

#include <cstdint>

#include "frame/context.h"

namespace pk::driver {

// Returns with 1, 2, 3 or 4 in choice; item 5 ends the program.
void main_menu(Context& ctx, std::int16_t& choice);
void shell_out(Context& ctx);

}  // namespace pk::driver
