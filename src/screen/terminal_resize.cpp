// Resizes: the watcher's thread takes the new size at once; a terminal
// smaller than the screen gets a message instead until it is large enough.

#include "screen/terminal.h"

#include <algorithm>
#include <mutex>

#include <sys/ioctl.h>

namespace pk::screen {

namespace {

// The request to enlarge, its words wrapped to the terminal's width.
std::string enlarge_message(int rows, int cols) {
  const std::string text = "Please enlarge the terminal to at least " + std::to_string(kCols) +
                           " x " + std::to_string(kRows) + " (now " + std::to_string(cols) +
                           " x " + std::to_string(rows) + ")";
  std::string wrapped;
  int column = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const int length = static_cast<int>(end - start);
    if (column > 0 && column + 1 + length > cols) {
      wrapped += "\r\n";
      column = 0;
    } else if (column > 0) {
      wrapped += ' ';
      ++column;
    }
    wrapped.append(text, start, end - start);
    column += length;
    start = end + 1;
  }
  return wrapped;
}

}  // namespace

bool TerminalDevice::route_resizes(std::string& error) {
  const bool routed = resizes_.route(error);
  modes_.on_undo([this] { resizes_.unroute(); });
  return routed;
}

bool TerminalDevice::start_watching_resizes(std::string& error) {
  return resizes_.start(
      [this] {
        const std::lock_guard lock(mutex_);
        // At a command prompt the terminal is the prompt's; resume() looks.
        if (!suspended_) take_resize();
      },
      error);
}

void TerminalDevice::read_size() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    cols_ = size.ws_col;
  } else {
    // A terminal that does not tell its size is taken to be large enough.
    rows_ = kRows;
    cols_ = kCols;
  }
  note_leave_bytes();
}

void TerminalDevice::show_enlarge_message() {
  std::string bytes(kResetAttributes);
  bytes += kClear;
  bytes += cursor_to(1, 1);
  bytes += enlarge_message(rows_, cols_);
  write_out(bytes);
}

void TerminalDevice::take_resize() {
  const int old_rows = rows_;
  const int old_cols = cols_;
  read_size();
  if (rows_ == old_rows && cols_ == old_cols) return;
  // Whatever the terminal made of the old screen, it is drawn anew.
  front_.forget();
  if (too_small()) {
    show_enlarge_message();
    return;
  }
  std::string bytes(kResetAttributes);
  bytes += kClear;
  write_out(bytes);
  draw();
}

}  // namespace pk::screen
