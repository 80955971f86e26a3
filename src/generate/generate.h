#pragma once
// Create/Update GO.BAT: the scan of the drives into TEMP.FIL, and the
// writing of GO.BAT from it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dos/error.h"
#include "frame/context.h"
#include "shell/command_lines.h"

namespace pk::generate {

// What a run that wrote GO.BAT tells beside the file itself.
struct WrittenGoBat {
  long directories = 0;  // the blocks of GO.BAT
  // The directory items passed over because their paths are too long for
  // a line of GO.BAT.
  long too_long = 0;
  // Why the drive record beside GO.BAT could not be written (any earlier
  // one is gone then); nothing when it was.
  std::optional<dos::DosError> record_failure;
};

// when_written runs once GO.BAT and its index are complete, before the
// success screen waits for its key. Nothing when setup was missing and no
// scan ran; once GO.BAT is in place, the run has succeeded whatever else
// fails.
std::optional<WrittenGoBat> create_go_bat(Context& ctx, shell::Scanner variant, const std::string& start_dir,
                                          const std::string& drive_list, const std::string& scanner_path,
                                          std::string& current_drive, std::int16_t& drive_ok,
                                          const std::function<void()>& when_written = {});
// when_written runs once GO.BAT is complete, before the success screen.
WrittenGoBat write_go_bat(Context& ctx, shell::Scanner variant, const std::string& start_dir,
                          const std::function<void()>& when_written = {});
void return_to_start_dir(Context& ctx, const std::string& start_dir);

}  // namespace pk::generate
