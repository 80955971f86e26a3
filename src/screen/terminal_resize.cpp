// Resizes: SIGWINCH comes to a self-pipe, and a thread of its own takes the
// new size at once; a terminal smaller than the screen gets a message
// instead until it is large enough.

#include "screen/terminal.h"

#include <algorithm>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "process/signals.h"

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

std::string pipe_problem() { return std::string("cannot make a pipe: ") + std::strerror(errno); }

}  // namespace

bool TerminalDevice::route_resizes(std::string& error) {
  // With SA_RESTART: a resize must not end the prompt's read at the shell-out.
  const bool routed = resizes_.route({SIGWINCH}, /*restart=*/true);
  undo_.push_back([this] { resizes_.unroute(); });
  if (!routed) error = pipe_problem();
  return routed;
}

bool TerminalDevice::start_watching_resizes(std::string& error) {
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    error = pipe_problem();
    return false;
  }
  // The ending signals stay the main thread's, whose waits they cut short.
  const process::TerminationSignalsBlocked blocked;
  resize_watcher_ = std::thread([this] { watch_resizes(); });
  return true;
}

void TerminalDevice::watch_resizes() {
  for (;;) {
    pollfd fds[2] = {{resizes_.fd(), POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // EINTR: the resize signal itself
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    resizes_.drain();
    const std::lock_guard lock(mutex_);
    // At a command prompt the terminal is the prompt's; resume() looks.
    if (!suspended_) take_resize();
  }
}

void TerminalDevice::stop_watching_resizes() {
  if (!resize_watcher_.joinable()) return;
  const char byte = 1;
  while (write(stop_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
  }
  resize_watcher_.join();
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
  stop_pipe_[0] = stop_pipe_[1] = -1;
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
  too_small_ = rows_ < kRows || cols_ < kCols;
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
  if (too_small_) {
    show_enlarge_message();
    return;
  }
  std::string bytes(kResetAttributes);
  bytes += kClear;
  write_out(bytes);
  draw();
}

}  // namespace pk::screen
