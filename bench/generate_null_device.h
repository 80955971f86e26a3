#pragma once
// A screen device that shows nothing; every poll brings Enter, so that the
// screens that wait for a key go by at once.

#include "screen/device.h"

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

}  // namespace pk::bench
