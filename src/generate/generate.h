#pragma once
// Create/Update GO.BAT: the scan of the drives into TEMP.FIL, and the
// writing of GO.BAT from it.

#include <cstdint>
#include <functional>
#include <string>

#include "frame/context.h"
#include "shell/command_lines.h"

namespace pk::generate {

// when_written runs once GO.BAT and its index are complete, before the
// success screen waits for its key.
void create_go_bat(Context& ctx, shell::Scanner variant, const std::string& start_dir,
                   const std::string& drive_list, const std::string& scanner_path,
                   std::string& current_drive, std::int16_t& drive_ok,
                   const std::function<void()>& when_written = {});
// when_written runs once GO.BAT is complete, before the success screen.
void write_go_bat(Context& ctx, shell::Scanner variant, const std::string& start_dir,
                  const std::function<void()>& when_written = {});
void return_to_start_dir(Context& ctx, const std::string& start_dir);

}  // namespace pk::generate
