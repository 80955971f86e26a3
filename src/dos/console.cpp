#include "dos/console.h"

#include <unistd.h>

#include <cerrno>

#include "text/cp437.h"

namespace pk::dos {

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // the terminal is gone: nothing to show it on
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

}  // namespace

// Written at once, unbuffered: a started program writes to the same terminal.
void TerminalConsole::write(std::string_view cp437) { write_all(STDOUT_FILENO, text::cp437_to_utf8(cp437)); }

void TerminalConsole::clear() { write_all(STDOUT_FILENO, kClearScreen); }

}  // namespace pk::dos
