/*
 * Switches the terminal between the modes it was found with and raw ones. enter_raw comes first,
 * as it fills the two mode sets that give_back and take_back apply. The undo steps form a stack
 * that callers add to.
 */
#include "screen/terminal_modes.h"

#include <cerrno>
#include <cstring>
#include <utility>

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

bool TerminalModes::enter_raw(int out_fd, std::string& error) {
  if (tcgetattr(in_, &original_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  raw_ = raw_modes(original_);
  // Noted before the modes change, so that an abrupt end finds the original ones on record. The
  // forget step goes on the stack first and so runs after give_back.
  process::note_terminal(in_, original_, out_fd);
  on_undo([] { process::forget_terminal(); });
  if (tcsetattr(in_, TCSADRAIN, &raw_) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  on_undo([this] { give_back(); });
  return true;
}

void TerminalModes::give_back() const { tcsetattr(in_, TCSADRAIN, &original_); }

void TerminalModes::take_back() const { tcsetattr(in_, TCSADRAIN, &raw_); }

void TerminalModes::on_undo(std::function<void()> step) { undo_.push_back(std::move(step)); }

void TerminalModes::undo_all() {
  while (!undo_.empty()) {
    // Taken off the stack before it runs, so a later call cannot repeat it.
    const std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
}

}  // namespace pk::screen
