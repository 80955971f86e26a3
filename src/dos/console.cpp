#include "dos/console.h"

#include <unistd.h>

#include "process/write_all.h"
#include "text/cp437.h"

namespace pk::dos {

namespace {

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

}  // namespace

// Written at once, unbuffered: a started program writes to the same terminal.
// When the terminal is gone there is nothing to show it on.
void TerminalConsole::write(std::string_view cp437) {
  process::write_all(STDOUT_FILENO, text::cp437_to_utf8(cp437));
}

void TerminalConsole::clear() { process::write_all(STDOUT_FILENO, kClearScreen); }

}  // namespace pk::dos
