// The keyboard: input decoded into keys, a lone Escape told from a sequence
// by a short wait, and every wait ended by an ending signal.

#include "screen/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "process/signals.h"
#include "screen/keys_decode.h"

namespace pk::screen {

namespace {

constexpr int kIdleWaitMs = 10;    // an empty poll waits this long for input
constexpr int kEscapeWaitMs = 25;  // what tells a lone Escape from a sequence

}  // namespace

std::optional<Key> TerminalDevice::poll_key() {
  process::throw_if_terminated();
  tone_rung_ = false;
  if (keys_.empty()) wait_for_input(kIdleWaitMs);
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

Key TerminalDevice::read_key() {
  process::throw_if_terminated();
  tone_rung_ = false;
  while (keys_.empty()) wait_for_input(-1);
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

// Waits for input or a termination signal, and takes what came (resizes
// are the watcher's).
void TerminalDevice::wait_for_input(int timeout_ms) {
  pollfd fds[2] = {
      {in_, POLLIN, 0},
      {process::termination_fd(), POLLIN, 0},
  };
  const int ready = poll(fds, 2, timeout_ms);
  process::throw_if_terminated();
  if (ready <= 0) return;
  if (fds[0].revents != 0) read_input();
}

bool TerminalDevice::read_some() {
  char bytes[256];
  for (;;) {
    const ssize_t n = read(in_, bytes, sizeof bytes);
    if (n > 0) {
      pending_.append(bytes, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) {
      process::throw_if_terminated();
      continue;
    }
    if (n < 0 && errno == EAGAIN) return false;
    // End of input or an error: the terminal has hung up.
    throw process::Interrupted(SIGHUP);
  }
}

void TerminalDevice::read_input() {
  if (!read_some()) return;
  decode_pending(false);
  // An unfinished sequence: more of it follows at once, or it was a lone
  // Escape (or the rest is lost).
  while (!pending_.empty()) {
    pollfd more{in_, POLLIN, 0};
    if (poll(&more, 1, kEscapeWaitMs) <= 0 || !read_some()) {
      decode_pending(true);
      return;
    }
    decode_pending(false);
  }
}

void TerminalDevice::decode_pending(bool no_more_input) {
  while (!pending_.empty()) {
    const DecodedKey decoded = decode_key(pending_, no_more_input);
    if (decoded.used == 0) return;
    if (decoded.key) keys_.push_back(*decoded.key);
    pending_.erase(0, decoded.used);
  }
}

std::vector<Key> TerminalDevice::take_type_ahead() {
  std::vector<Key> keys(keys_.begin(), keys_.end());
  keys_.clear();
  return keys;
}

// Everything the terminal has sent and nobody has read yet, decoded into
// keys_: all of it was typed before the hand-over.
void TerminalDevice::take_waiting_input() {
  for (;;) {
    pollfd ready{in_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || !read_some()) break;
  }
  if (!pending_.empty()) decode_pending(true);
}

}  // namespace pk::screen
