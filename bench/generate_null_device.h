#pragma once
// The program without a display: the headless screen device (every poll
// brings Enter, so that the screens that wait for a key go by at once) and
// the whole program over drive C: on a host directory, current at C:\.

#include <string>

#include "driver/program.h"
#include "frame/look.h"
#include "screen/colours.h"

namespace pk::bench {

// The generator's red panel drawn, as the driver leaves it.
struct HeadlessProgram {
  explicit HeadlessProgram(const std::string& root)
      : program(device, {dos::DriveTable::parse("C=" + root), root, {}}) {
    frame::draw_panel(program.screen, screen::colour::kRed, screen::colour::kBlue);
  }

  driver::HeadlessDevice device;
  driver::Program program;
};

}  // namespace pk::bench
