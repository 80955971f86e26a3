#pragma once
// The test double of the screen device: plays back a script of keys and
// records tones and bells. When the script is used up, the next poll or
// read throws ScriptExhausted, so that no test can hang in a menu loop.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "screen/device.h"
#include "screen/screen.h"
#include "support/screen_text.h"

namespace pk::test {

struct ScriptExhausted : std::logic_error {
  ScriptExhausted() : std::logic_error("the key script is used up") {}
};

struct Tone {
  int hz;
  int ticks;
  bool operator==(const Tone&) const = default;
};

class ScriptedDevice : public screen::Device {
 public:
  // Script entries: a key, or an empty poll.
  ScriptedDevice& key(screen::Key k);
  ScriptedDevice& text(std::string_view chars);  // ordinary keys, one per char
  ScriptedDevice& enter();
  ScriptedDevice& up();
  ScriptedDevice& down();
  ScriptedDevice& ext(unsigned char scan);
  ScriptedDevice& idle(int polls = 1);

  void present(const screen::Grid& cells, int cursor_row, int cursor_col) override;
  std::optional<screen::Key> poll_key() override;
  screen::Key read_key() override;
  void play_tone(int hz, int ticks) override;
  void ring_bell() override;
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }

  bool script_done() const { return script_.empty(); }

  std::vector<Tone> tones;
  int bells = 0;
  int presents = 0;
  int suspends = 0;
  int resumes = 0;
  // Called at every poll and read, before the script answers: lets a test
  // look at the world while the program waits for a key.
  std::function<void()> on_wait;

 private:
  std::deque<std::optional<screen::Key>> script_;
};

// The screen kit's cells (or a frame the device was shown) as the tests
// read them; row_text and has_text of support/screen_text.h on them.
ShownScreen shown(const screen::Grid& cells);
std::string row_text(const screen::Screen& screen, int row, int col = 1, int count = 80);
std::string row_text(const screen::Grid& frame, int row, int col = 1, int count = 80);
::testing::AssertionResult has_text(const screen::Screen& screen, int row, int col,
                                    std::string_view text, int fg, int bg);
// Error beeps among the tones (600 then 500 Hz, 3 ticks each).
int count_error_beeps(const std::vector<Tone>& tones);

}  // namespace pk::test
