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

std::string row_text(const screen::Screen& screen, int row, int col, int count) {
  std::string text;
  for (int c = col; c < col + count && c <= screen::kCols; ++c)
    text += static_cast<char>(screen.cell(row, c).ch);
  return text;
}

::testing::AssertionResult has_text(const screen::Screen& screen, int row, int col,
                                    std::string_view text, int fg, int bg) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (c > screen::kCols)
      return ::testing::AssertionFailure() << "text runs past column 80 at row " << row;
    const screen::Cell& cell = screen.cell(row, c);
    const bool blink = fg >= 16;
    if (cell.ch != static_cast<unsigned char>(text[i]) || cell.fg != (fg & 15) || cell.bg != bg ||
        cell.blink != blink) {
      return ::testing::AssertionFailure()
             << "row " << row << " col " << c << ": expected '" << text[i] << "' " << (fg & 15)
             << (blink ? " blinking" : "") << " on " << bg << ", found '" << cell.ch << "' ("
             << int(cell.ch) << ") " << int(cell.fg) << (cell.blink ? " blinking" : "") << " on "
             << int(cell.bg) << "; row reads \"" << row_text(screen, row) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

int count_error_beeps(const std::vector<Tone>& tones) {
  int beeps = 0;
  for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
    if (tones[i] == Tone{600, 3} && tones[i + 1] == Tone{500, 3}) {
      ++beeps;
      ++i;
    }
  }
  return beeps;
}

}  // namespace pk::test
