#pragma once
// The program without a display: a screen device that shows nothing (every
// poll brings Enter, so that the screens that wait for a key go by at once),
// and a whole context over drive C: on a host directory, current at C:\.

#include <cstdint>
#include <string>

#include "dos/dos.h"
#include "frame/context.h"
#include "frame/error_trap.h"
#include "screen/colours.h"
#include "screen/device.h"
#include "screen/screen.h"
#include "shell/shell.h"

namespace pk::bench {

class NullDevice : public screen::Device {
 public:
  void present(const screen::Grid&, int, int) override {}
  std::optional<screen::Key> poll_key() override { return read_key(); }
  screen::Key read_key() override { return screen::keys::ch(screen::keys::kEnter); }
  void play_tone(int, int) override {}
  void ring_bell() override {}
  void suspend() override {}
  void resume() override {}
};

// The generator's red panel drawn, as the driver leaves it.
struct HeadlessProgram {
  explicit HeadlessProgram(const std::string& root)
      : dos(dos::DriveTable::parse("C=" + root)), shell(dos, screen) {
    dos.change_drive('C');
    dos.change_directory("C:\\");
    screen::draw_panel(screen, screen::colour::kRed, screen::colour::kBlue);
  }

  NullDevice device;
  screen::Screen screen{device};
  dos::Dos dos;
  shell::Shell shell;
  std::string current_drive;
  std::int16_t drive_ok = 0;
  frame::ErrorTrap trap{screen, current_drive, drive_ok};
  Context ctx{screen, dos, shell, trap};
};

}  // namespace pk::bench
