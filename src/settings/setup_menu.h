#pragma once
// The setup menu: which scanner lists the drives.

#include <cstdint>
#include <string>

#include "frame/context.h"

namespace pk::settings {

// Leaves the setup answer 1, 2 or 3; answers 1 and 2 set the scanner choice.
void setup_menu(Context& ctx, const std::string& start_dir, std::string& scanner_choice,
                std::int16_t& setup_answer);

}  // namespace pk::settings
