/*
 * Keeps a grid of cells with a cursor and colours, and hands it to the device. Writing changes
 * only the grid and sets dirty_; the device gets it when a key is awaited, a tone or bell sounds,
 * the surface changes hands, or present_if_due finds the interval over. An extended key's scan
 * code can wait in pending_scan_ between two reads.
 */
#include "screen/screen.h"

#include <string>

namespace pk::screen {

namespace {
constexpr auto kPresentInterval = std::chrono::milliseconds(33);
}  // namespace

Screen::Screen(Device& device) : device_(device) {}

void Screen::set_text_mode() {
  // The model is always the 80 x 25 colour text mode.
  dirty_ = true;
}

// Bit 16 means blinking: put turns 30 into foreground 14 with blink set.
void Screen::set_colour(int fg) { fg_ = fg & 31; }

void Screen::set_colour(int fg, int bg) {
  fg_ = fg & 31;
  bg_ = bg & 7;
}

// A coordinate out of range leaves the old one in place, which keeps put's index into cells_
// valid.
void Screen::move_cursor(int row, int col) {
  if (row >= 1 && row <= kRows) row_ = row;
  if (col >= 1 && col <= kCols) col_ = col;
}

void Screen::put(unsigned char ch) {
  Cell next{ch, static_cast<unsigned char>(fg_ & 15), static_cast<unsigned char>(bg_), fg_ >= 16};
  Cell& cell = cells_[row_ - 1][col_ - 1];
  if (cell != next) {
    cell = next;
    dirty_ = true;
  }
  // The wrap comes at once, so a character put at row 25, column 80 already scrolls the screen.
  if (++col_ > kCols) line_break();
}

void Screen::write_text(std::string_view cp437) {
  for (char c : cp437) put(static_cast<unsigned char>(c));
}

void Screen::write_line(std::string_view cp437) {
  write_text(cp437);
  line_break();
}

void Screen::line_break() {
  col_ = 1;
  if (row_ == kRows)
    scroll_up();
  else
    ++row_;
}

void Screen::scroll_up() {
  for (int r = 1; r < kRows; ++r) cells_[r - 1] = cells_[r];
  Cell blank{' ', static_cast<unsigned char>(fg_ & 15), static_cast<unsigned char>(bg_), false};
  cells_[kRows - 1].fill(blank);
  dirty_ = true;
}

void Screen::write_number(long value) {
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -value : value);
  text += ' ';
  write_line(text);
}

void Screen::clear_screen() {
  Cell blank{' ', static_cast<unsigned char>(fg_ & 15), static_cast<unsigned char>(bg_), false};
  for (auto& row : cells_) row.fill(blank);
  row_ = 1;
  col_ = 1;
  dirty_ = true;
}

std::optional<Key> Screen::poll_key() {
  if (dirty_) present();
  // If read_key has returned only the 0 of an extended key, its scan code comes back here as the
  // whole key.
  if (pending_scan_) {
    Key key{true, *pending_scan_};
    pending_scan_.reset();
    return key;
  }
  return device_.poll_key();
}

Key Screen::wait_key() {
  if (dirty_) present();
  if (pending_scan_) {
    Key key{true, *pending_scan_};
    pending_scan_.reset();
    return key;
  }
  return device_.read_key();
}

// An extended key takes two calls: Up gives 0, then 72 without asking the device.
unsigned char Screen::read_key() {
  if (pending_scan_) {
    unsigned char scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  present();
  Key key = device_.read_key();
  if (!key.extended) return key.code;
  pending_scan_ = key.code;
  return 0;
}

void Screen::play_tone(int hz, int ticks) {
  present();
  device_.play_tone(hz, ticks);
}

void Screen::ring_bell() {
  present();
  device_.ring_bell();
}

void Screen::present() {
  device_.present(cells_, row_, col_);
  dirty_ = false;
  last_present_ = std::chrono::steady_clock::now();
}

void Screen::present_if_due() {
  if (!dirty_) return;
  // When it is too early, dirty_ stays set and a later call shows the change.
  if (std::chrono::steady_clock::now() - last_present_ >= kPresentInterval) present();
}

void Screen::suspend() {
  present();
  device_.suspend();
}

std::vector<Key> Screen::take_type_ahead() {
  // A half-read key must not turn up after the hand-over.
  pending_scan_.reset();
  return device_.take_type_ahead();
}

void Screen::resume() {
  device_.resume();
  present();
}

void wait_for_key(Screen& screen) { screen.wait_key(); }

void put_line(Screen& screen, int row, int col, int fg, int bg, std::string_view text) {
  screen.set_colour(fg, bg);
  screen.move_cursor(row, col);
  screen.write_line(text);
}

void put_lines(Screen& screen, int bg, std::span<const PlacedText> lines) {
  for (const PlacedText& line : lines) put_line(screen, line.row, line.col, line.fg, bg, line.text);
}

}  // namespace pk::screen
