#pragma once
// The surface behind the screen model: shows cells, brings keys back, sounds.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pk::screen {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// One character cell: a CP437 character and its attribute.
struct Cell {
  unsigned char ch = ' ';
  unsigned char fg = 7;  // 0-15
  unsigned char bg = 0;  // 0-7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

using Grid = std::array<std::array<Cell, kCols>, kRows>;

// A key as the PC keyboard delivers it: an ordinary character, or an
// extended key (NUL followed by its scan code).
struct Key {
  bool extended = false;
  unsigned char code = 0;
  bool operator==(const Key&) const = default;
};

namespace keys {
inline constexpr unsigned char kBackspace = 8;
inline constexpr unsigned char kTab = 9;
inline constexpr unsigned char kEnter = 13;
inline constexpr unsigned char kEscape = 27;
// Scan codes of extended keys.
inline constexpr unsigned char kF1 = 59;  // F1-F10 are 59-68
inline constexpr unsigned char kHome = 71;
inline constexpr unsigned char kUp = 72;
inline constexpr unsigned char kPgUp = 73;
inline constexpr unsigned char kLeft = 75;
inline constexpr unsigned char kRight = 77;
inline constexpr unsigned char kEnd = 79;
inline constexpr unsigned char kDown = 80;
inline constexpr unsigned char kPgDn = 81;
inline constexpr unsigned char kIns = 82;
inline constexpr unsigned char kDel = 83;
inline constexpr unsigned char kF11 = 133;
inline constexpr unsigned char kF12 = 134;

constexpr Key ch(unsigned char c) { return Key{false, c}; }
constexpr Key ext(unsigned char scan) { return Key{true, scan}; }
}  // namespace keys

class Device {
 public:
  virtual ~Device() = default;
  // Shows the cells; a device draws only what differs from what it showed last.
  virtual void present(const Grid& cells, int cursor_row, int cursor_col) = 0;
  // The next key, or nothing; may wait a few milliseconds so that an idle
  // poll loop does not busy the processor.
  virtual std::optional<Key> poll_key() = 0;
  // Waits for the next key.
  virtual Key read_key() = 0;
  virtual void play_tone(int hz, int ticks) = 0;
  virtual void ring_bell() = 0;
  // Hands the surface over to a command prompt (cursor where the model has
  // it), and takes it back, drawing everything anew.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // The keys typed but not taken yet, given up to the prompt that takes the
  // keyboard over (none unless a device holds such keys).
  virtual std::vector<Key> take_type_ahead() { return {}; }
};

}  // namespace pk::screen
