// The terminal's modes and the undo of every change made to it.

#include "screen/terminal.h"

#include <mutex>

#include <cerrno>
#include <cstring>

#include "process/last_resort.h"

namespace pk::screen {

namespace {

termios raw_modes(termios modes) {
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // No ISIG: Ctrl-C is a key here, as on the PC keyboard.
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_oflag &= ~OPOST;  // every byte is written as meant
  modes.c_cflag &= ~(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

bool TerminalDevice::enter_raw_modes(std::string& error) {
  if (tcgetattr(in_, &original_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  raw_ = raw_modes(original_);
  // However the program ends, even by a crash, the terminal comes back.
  process::note_terminal(in_, original_, out_);
  undo_.push_back([] { process::forget_terminal(); });
  note_leave_bytes();
  if (tcsetattr(in_, TCSADRAIN, &raw_) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  undo_.push_back([this] { tcsetattr(in_, TCSADRAIN, &original_); });
  return true;
}

// The program's screen starts on a clear terminal; the cursor stays hidden
// while it is up.
void TerminalDevice::take_over_screen() {
  std::string start(leaving_ == Leaving::ScreenBefore ? kEnterAlternateScreen : "");
  start += kHideCursor;
  start += kResetAttributes;
  start += kClear;
  write_out(start);
  undo_.push_back([this] { write_out(leave_sequence()); });
}

void TerminalDevice::restore() {
  stop_watching_resizes();
  const std::lock_guard lock(mutex_);
  while (!undo_.empty()) {
    const std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
}

// Attributes reset and the cursor shown where the model has it, so that the
// shell's prompt comes out there, on a line of its own.
std::string TerminalDevice::leave_sequence() const {
  std::string bytes(kResetAttributes);
  if (leaving_ == Leaving::ScreenBefore) return bytes + std::string(kLeaveAlternateScreen) + std::string(kShowCursor);
  if (too_small_) {
    bytes += "\r\n";
  } else if (!suspended_) {
    bytes += cursor_to(cursor_row_, cursor_col_);
    if (cursor_col_ > 1) bytes += "\r\n";
  }
  bytes += kShowCursor;
  return bytes;
}

// What puts the terminal right if the program cannot end in order: the
// prompt then comes below the screen, as after the exit item.
void TerminalDevice::note_leave_bytes() const {
  std::string bytes(kResetAttributes);
  if (leaving_ == Leaving::ScreenBefore) {
    process::note_leave_bytes(bytes + std::string(kLeaveAlternateScreen) + std::string(kShowCursor));
    return;
  }
  if (too_small_)
    bytes += "\r\n";
  else if (!suspended_)
    bytes += cursor_to(kRows, 1);
  bytes += kShowCursor;
  process::note_leave_bytes(bytes);
}

}  // namespace pk::screen
