#pragma once
// The scanner path: typed on a one-line editor, then verified.

#include <cstdint>
#include <string>

#include "frame/context.h"
#include "shell/command_lines.h"

namespace pk::settings {

void enter_scanner_path(Context& ctx, shell::Scanner variant, const std::string& start_dir,
                        std::string& scanner_path);
// The verification flag becomes 0 when the scanner's file was found, 1 when not.
void verify_scanner_path(Context& ctx, const std::string& start_dir,
                         const std::string& scanner_path, std::int16_t setup_answer,
                         std::int16_t& verification_flag);

}  // namespace pk::settings
