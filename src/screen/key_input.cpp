#include "screen/key_input.h"

#include <poll.h>
#include <termios.h>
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

std::optional<Key> KeyInput::poll_key() {
  process::throw_if_terminated();
  if (std::optional<Key> key = next_key()) return key;
  wait_for_input(kIdleWaitMs);
  return next_key();
}

Key KeyInput::read_key() {
  process::throw_if_terminated();
  for (;;) {
    if (std::optional<Key> key = next_key()) return *key;
    wait_for_input(-1);
  }
}

// Waits for input or a termination signal, and takes what came (resizes
// are the watcher's).
void KeyInput::wait_for_input(int timeout_ms) {
  pollfd fds[2] = {
      {in_, POLLIN, 0},
      {process::termination_fd(), POLLIN, 0},
  };
  const int ready = poll(fds, 2, timeout_ms);
  process::throw_if_terminated();
  if (ready <= 0) return;
  if (fds[0].revents != 0) read_some();
}

bool KeyInput::read_some() {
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

bool KeyInput::more_input_within(int timeout_ms) {
  pollfd more{in_, POLLIN, 0};
  return poll(&more, 1, timeout_ms) > 0 && read_some();
}

// One key at a time, so that the bytes after it are still undecoded when a
// screen hands the keyboard over to the prompt, whose rule for Escape
// differs. An unfinished sequence: more of it follows at once, or it was a
// lone Escape (or the rest is lost).
std::optional<Key> KeyInput::next_key() {
  while (!pending_.empty()) {
    DecodedKey decoded = decode_key(pending_, false, KeyReader::kScreens);
    if (decoded.used == 0) {
      if (more_input_within(kEscapeWaitMs)) continue;
      decoded = decode_key(pending_, true, KeyReader::kScreens);
    }
    pending_.erase(0, decoded.used);
    if (decoded.key) return decoded.key;
  }
  return std::nullopt;
}

std::vector<Key> KeyInput::take_type_ahead() {
  std::vector<Key> keys;
  std::string_view rest = pending_;
  while (!rest.empty()) {
    const DecodedKey decoded = decode_key(rest, true, KeyReader::kTypedAheadLine);
    if (decoded.used == 0) break;
    if (decoded.key) keys.push_back(*decoded.key);
    rest.remove_prefix(decoded.used);
  }
  pending_.clear();
  return keys;
}

void KeyInput::take_waiting_input() {
  for (;;) {
    pollfd ready{in_, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0 || !read_some()) break;
  }
}

void KeyInput::discard_unread() {
  tcflush(in_, TCIFLUSH);
  pending_.clear();
}

}  // namespace pk::screen
