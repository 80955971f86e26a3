#pragma once
// The terminal's keyboard: its input decoded into PC keys one at a time, a
// lone Escape told from a sequence by a short wait, every wait ended by an
// ending signal, and what is left undecoded given up as a line typed ahead.

#include <optional>
#include <string>
#include <vector>

#include "screen/device.h"

namespace pk::screen {

class KeyInput {
 public:
  explicit KeyInput(int in_fd) : in_(in_fd) {}

  // The next key, or nothing after a short wait for one.
  std::optional<Key> poll_key();
  // Waits for the next key.
  Key read_key();
  // What is left undecoded, decoded as a line typed ahead for the prompt.
  std::vector<Key> take_type_ahead();
  // Everything the terminal has sent and nobody has read yet, kept for
  // take_type_ahead: all of it was typed before the hand-over.
  void take_waiting_input();
  // What was typed and is still unread (the terminal's and the undecoded
  // bytes) is dropped.
  void discard_unread();

 private:
  void wait_for_input(int timeout_ms);
  // Appends what the terminal has sent to pending_; false when nothing was
  // there after all.
  bool read_some();
  // Waits that long for more input and appends it; false when none came.
  bool more_input_within(int timeout_ms);
  // The next key of pending_, nothing when it holds none.
  std::optional<Key> next_key();

  int in_;
  std::string pending_;  // input bytes not decoded yet
};

}  // namespace pk::screen
