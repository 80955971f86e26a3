#pragma once
// The program's parts wired together once: the screen on a device, the DOS
// machine from its start, the shell, the shared values, the error trap and
// the context that every operation reaches them through. main, --update,
// the tests' fixtures and the benchmarks all make it here.

#include <functional>
#include <optional>

#include "dos/dos.h"
#include "driver/values.h"
#include "frame/context.h"
#include "frame/error_trap.h"
#include "screen/device.h"
#include "screen/screen.h"
#include "shell/shell.h"

namespace pk::driver {

struct Program {
  Program(screen::Device& device, dos::DosStart start);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up: the start-up directory as CD tells it, kept in the shared
  // values and put at the end of the DOS PATH.
  void take_start_dir();

  screen::Screen screen;
  dos::Dos dos;
  shell::Shell shell;
  SharedValues values;
  frame::ErrorTrap trap;
  Context ctx;
};

// A screen that nobody sees: every poll brings Enter, so that the screens
// that wait for a key go by at once. A presentation is told to on_present
// when one is set.
class HeadlessDevice : public screen::Device {
 public:
  std::function<void()> on_present;

  void present(const screen::Grid&, int, int) override {
    if (on_present) on_present();
  }
  std::optional<screen::Key> poll_key() override { return read_key(); }
  screen::Key read_key() override { return screen::keys::ch(screen::keys::kEnter); }
  void play_tone(int, int) override {}
  void ring_bell() override {}
  void suspend() override {}
  void resume() override {}
};

}  // namespace pk::driver
