/*
 * Plays a queue of keys to the code under test and records what that code asks of the device. The
 * script builders append entries and return the device, so calls chain; poll_key takes entries
 * from the front, and read_key is built on it. The functions at the end adapt a screen's grid to
 * the shared text checks and count beeps in the recorded tones.
 */
#include "support/scripted_device.h"

namespace pk::test {

using screen::Key;

ScriptedDevice& ScriptedDevice::key(Key k) {
  script_.emplace_back(k);
  return *this;
}

ScriptedDevice& ScriptedDevice::text(std::string_view chars) {
  for (char c : chars) key(Key{false, static_cast<unsigned char>(c)});
  return *this;
}

ScriptedDevice& ScriptedDevice::enter() { return key(screen::keys::ch(screen::keys::kEnter)); }
ScriptedDevice& ScriptedDevice::up() { return ext(screen::keys::kUp); }
ScriptedDevice& ScriptedDevice::down() { return ext(screen::keys::kDown); }
ScriptedDevice& ScriptedDevice::ext(unsigned char scan) { return key(Key{true, scan}); }

ScriptedDevice& ScriptedDevice::idle(int polls) {
  for (int i = 0; i < polls; ++i) script_.emplace_back(std::nullopt);
  return *this;
}

void ScriptedDevice::present(const screen::Grid&, int, int) { ++presents; }

std::optional<Key> ScriptedDevice::poll_key() {
  // Runs before the check for an empty script, so it is also called on the poll that throws, and a
  // key it adds can still be the answer.
  if (on_wait) on_wait();
  if (script_.empty()) throw ScriptExhausted();
  std::optional<Key> next = script_.front();
  script_.pop_front();
  return next;
}

Key ScriptedDevice::read_key() {
  // A blocking read passes over the empty polls of the script.
  for (;;) {
    std::optional<Key> next = poll_key();
    if (next) return *next;
  }
}

void ScriptedDevice::play_tone(int hz, int ticks) { tones.push_back({hz, ticks}); }
void ScriptedDevice::ring_bell() { ++bells; }

ShownScreen shown(const screen::Grid& cells) {
  // The reader keeps a reference to the grid, which must outlive it. Row 1, column 1 is
  // cells[0][0].
  return {screen::kCols, [&cells](int row, int col) {
            const screen::Cell& cell = cells[row - 1][col - 1];
            return ShownCell{cell.ch, cell.fg, cell.bg, cell.blink};
          }};
}

std::string row_text(const screen::Screen& screen, int row, int col, int count) {
  return row_text(shown(screen.cells()), row, col, count);
}

std::string row_text(const screen::Grid& frame, int row, int col, int count) {
  return row_text(shown(frame), row, col, count);
}

::testing::AssertionResult has_text(const screen::Screen& screen, int row, int col,
                                    std::string_view text, int fg, int bg) {
  return has_text(shown(screen.cells()), row, col, text, fg, bg);
}

int count_error_beeps(const std::vector<Tone>& tones) {
  int beeps = 0;
  for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
    if (tones[i] == Tone{600, 3} && tones[i + 1] == Tone{500, 3}) {
      ++beeps;
      // Steps over the pair's second tone, so 600, 500, 600, 500 counts as two beeps.
      ++i;
    }
  }
  return beeps;
}

}  // namespace pk::test
