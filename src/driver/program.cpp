#include "driver/program.h"

#include <utility>

namespace pk::driver {

Program::Program(screen::Device& device, dos::DosStart start)
    : screen(device),
      dos(std::move(start)),
      shell(dos, screen),
      trap(screen, values.current_drive, values.drive_ok),
      ctx{screen, dos, shell, trap} {}

}  // namespace pk::driver
