#pragma once
// PATHKITE.SET: loading and checking it at start-up, the important notice,
// and saving it at the end of a completed setup.

#include <string>

#include "frame/context.h"
#include "settings/setup_answer.h"
#include "gobat/program_files.h"

namespace pk::settings {

void load_settings(Context& ctx, const gobat::StartDirectory& start_dir, std::string& scanner_choice,
                   std::string& scanner_path, std::string& drive_list);
// The check that load_settings makes: false when it shows the notice.
bool settings_valid(const std::string& choice, const std::string& path,
                    const std::string& drives);
void show_important_notice(screen::Screen& screen);
void save_settings(Context& ctx, const gobat::StartDirectory& start_dir, std::string& scanner_choice,
                   const std::string& scanner_path, const std::string& drive_list,
                   SetupAnswer setup_answer);

}  // namespace pk::settings
