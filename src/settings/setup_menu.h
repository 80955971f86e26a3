#pragma once
// The setup menu: which scanner lists the drives.

#include <string>

#include "frame/context.h"
#include "settings/setup_answer.h"

namespace pk::settings {

// Leaves the answer LD, CHKDSK or Keep; LD and CHKDSK set the scanner choice.
void setup_menu(Context& ctx, std::string& scanner_choice, SetupAnswer& setup_answer);

}  // namespace pk::settings
