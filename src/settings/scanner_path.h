#pragma once
// The scanner path: typed on a one-line editor, then verified.

#include <cstdint>
#include <string>

#include "frame/context.h"
#include "settings/setup_answer.h"
#include "shell/command_lines.h"
#include "gobat/program_files.h"

namespace pk::settings {

// Whether the scanner's file was found at the path typed.
enum class VerificationFlag : std::int16_t { Found = 0, NotFound = 1 };

void enter_scanner_path(Context& ctx, shell::Scanner variant, std::string& scanner_path);
void verify_scanner_path(Context& ctx, const gobat::StartDirectory& start_dir,
                         const std::string& scanner_path, SetupAnswer setup_answer,
                         VerificationFlag& verification_flag);

}  // namespace pk::settings
