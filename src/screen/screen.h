#pragma once
// The 80 x 25 colour text screen with its platform operations and the
// shared idioms of every screen.

#include <chrono>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "screen/device.h"

namespace pk::screen {

class Screen {
 public:
  explicit Screen(Device& device);

  void set_text_mode();
  // A foreground of 16-31 is the colour of that number minus 16, blinking.
  // Without a background the current one stays.
  void set_colour(int fg);
  void set_colour(int fg, int bg);
  // 1-based row and column.
  void move_cursor(int row, int col);
  void write_text(std::string_view cp437);
  void write_line(std::string_view cp437);
  // A blank (or "-"), the digits, a blank, then a line break.
  void write_number(long value);
  void clear_screen();
  void line_break();

  // The next key, or nothing: for a loop that works between polls.
  std::optional<Key> poll_key();
  // Waits for the next key (a resize or a signal does not end the wait
  // early): for a loop that has nothing to do until a key comes, so that it
  // does not wake the processor while idle.
  Key wait_key();
  // One character; an extended key is NUL now and its scan code next time.
  unsigned char read_key();
  void play_tone(int hz, int ticks);
  void ring_bell();

  // Presents the model now / at most a few dozen times a second.
  void present();
  void present_if_due();
  // Hands the terminal to a command prompt and takes it back; what was
  // typed but not taken before the hand-over goes to the prompt, and what
  // the prompt left unread never reaches a menu.
  void suspend();
  void resume();
  std::vector<Key> take_type_ahead();

  const Grid& cells() const { return cells_; }
  const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

 private:
  void put(unsigned char ch);
  void scroll_up();

  Device& device_;
  Grid cells_{};
  int row_ = 1;
  int col_ = 1;
  int fg_ = 7;  // 0-31, blink included
  int bg_ = 0;
  bool dirty_ = true;
  std::optional<unsigned char> pending_scan_;
  std::chrono::steady_clock::time_point last_present_{};
};

// Waits until a key comes, and discards it.
void wait_for_key(Screen& screen);

// Writes a text at a row and column in the given colours, with a line break.
void put_line(Screen& screen, int row, int col, int fg, int bg, std::string_view text);

// A line of a fixed screen: where it stands, its foreground, its text.
struct PlacedText {
  int row;
  int col;
  int fg;
  std::string_view text;
};
// Writes the lines in order, each with put_line on the background bg.
void put_lines(Screen& screen, int bg, std::span<const PlacedText> lines);

}  // namespace pk::screen
