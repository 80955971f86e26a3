/*
 * Builds the program's parts on one another and captures the start-up directory.
 */
#include "driver/program.h"

#include <utility>

#include "driver/driver.h"

namespace pk::driver {

// Members are built in the header's order, so values exists before trap takes its fields.
Program::Program(screen::Device& device, dos::DosStart start)
    : screen(device),
      dos(std::move(start)),
      shell(dos, screen),
      trap(screen, values.current_drive, values.drive_ok),
      ctx{screen, dos, shell, trap} {
  shell.set_answer_limits(shell::answer_limits_from_environment());
}

void Program::take_start_dir() {
  capture_start_dir(ctx, values.start_dir);
  put_start_dir_on_path(dos, values.start_dir);
}

}  // namespace pk::driver
