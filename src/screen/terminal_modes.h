#pragma once
// The terminal's modes: raw while the program has the terminal, the ones it
// had for a command prompt, and the undo of every change made to the
// terminal, run once, the latest change first.

#include <functional>
#include <string>
#include <vector>

#include <termios.h>

namespace pk::screen {

class TerminalModes {
 public:
  explicit TerminalModes(int in_fd) : in_(in_fd) {}

  // Reads the modes and makes them raw, with their undo. However the
  // program ends, even by a crash, the modes it found come back to the
  // terminal (out_fd gets the bytes noted for that way out).
  bool enter_raw(int out_fd, std::string& error);
  // The modes the terminal had, for a command prompt; raw again.
  void give_back() const;
  void take_back() const;

  // The step that undoes a change just made to the terminal.
  void on_undo(std::function<void()> step);
  // Undoes every change, the latest first; nothing once done.
  void undo_all();

 private:
  int in_;
  termios original_{};
  termios raw_{};
  std::vector<std::function<void()>> undo_;
};

}  // namespace pk::screen
