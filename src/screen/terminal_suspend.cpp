// The hand-over of the terminal to a command prompt, and its taking back.

#include "screen/terminal.h"

#include <mutex>

namespace pk::screen {

// The terminal goes back to the modes it had, with the cursor shown where
// the model has it, for a command prompt.
void TerminalDevice::suspend() {
  if (suspended_) return;
  keys_.take_waiting_input();
  const std::lock_guard lock(mutex_);
  std::string bytes(kResetAttributes);
  if (!too_small()) bytes += cursor_to(cursor_row_, cursor_col_);
  bytes += kShowCursor;
  write_out(bytes);
  modes_.give_back();
  suspended_ = true;
  note_leave_bytes();
  front_.forget();
}

void TerminalDevice::resume() {
  const std::lock_guard lock(mutex_);
  if (!suspended_) return;
  modes_.take_back();
  // What was typed at or for the prompt and left unread is the prompt's.
  keys_.discard_unread();
  suspended_ = false;
  read_size();
  std::string bytes(kHideCursor);
  bytes += kResetAttributes;
  bytes += kClear;
  write_out(bytes);
  if (too_small()) show_enlarge_message();
}

}  // namespace pk::screen
