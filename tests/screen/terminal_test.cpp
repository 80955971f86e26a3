/*
 * Runs TerminalDevice on the slave side of a pseudo-terminal, while the test types keys and reads
 * the device's output on the master side. It follows the device from opening through drawing,
 * keys, sound and resizes to restoring the terminal or lending it to a prompt. Each pty.output()
 * call returns what has come since the one before, so a bare call discards the bytes of earlier
 * steps before an exact comparison. Resizes arrive as SIGWINCH, whose handler belongs to the whole
 * process: the device takes it over while open and gives it back on restoring.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "process/signals.h"
#include "screen/terminal.h"
#include "support/pseudo_terminal.h"

namespace pk::screen {
namespace {

// A pseudo-terminal: the device runs on its slave side, the test reads what
// it writes and types keys on the master side.
class Pty : public test::PseudoTerminal {
 public:
  using PseudoTerminal::PseudoTerminal;

  void resize(int rows, int cols) {
    // The size must be set before the signal, because the handler may look at it. raise returns
    // only after the handler has run, so the caller can check the effect straight away.
    set_size(rows, cols);
    // The pty is no process's controlling terminal here: signal ourselves.
    raise(SIGWINCH);
  }
};

using test::same_modes;

// A failed opening is recorded here, but the function still returns, possibly with a null device.
// The callers therefore assert the pointer before using it. They declare the Pty first, so that
// the device is destroyed, and restores the modes, while the terminal still exists.
std::unique_ptr<TerminalDevice> open_on(const Pty& pty) {
  TerminalDevice::Opening opening = TerminalDevice::open(pty.slave(), pty.slave(), "xterm");
  EXPECT_EQ(opening.error, "");
  return std::move(opening.device);
}

// Row and column count from 1, and the text has to fit in its row. The attribute is a copy whose
// ch is replaced for each letter; only its colours and blinking matter.
Grid grid_with(std::string_view text, int row, int col, Cell attribute) {
  Grid grid{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    attribute.ch = static_cast<unsigned char>(text[i]);
    grid[row - 1][col - 1 + static_cast<int>(i)] = attribute;
  }
  return grid;
}

TEST(TerminalOpening, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const TerminalDevice::Opening opening = TerminalDevice::open(fds[0], fds[1], "xterm");
  EXPECT_EQ(opening.device, nullptr);
  EXPECT_EQ(opening.error, "standard input and output must be a terminal");
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalOpening, RefusesATerminalTypeThatCannotPositionTheCursor) {
  // The null pointer is what getenv gives for a variable that is not set. It is cast so that all
  // three entries have the same type, which the list needs.
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb"}) {
    Pty pty;
    const termios before = pty.modes();
    const TerminalDevice::Opening opening = TerminalDevice::open(pty.slave(), pty.slave(), term);
    EXPECT_EQ(opening.device, nullptr);
    EXPECT_NE(opening.error.find("cannot position the cursor"), std::string::npos)
        << opening.error;
    // The refusal has to come before any change: neither modes nor output may show that an opening
    // was tried.
    EXPECT_TRUE(same_modes(pty.modes(), before));
    EXPECT_EQ(pty.output(), "") << "the terminal was touched";
  }
}

TEST(TerminalModes, RawWhileOpenAndRestoredOnceByRestore) {
  Pty pty;
  const termios before = pty.modes();
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  const termios raw = pty.modes();
  // With these off, bytes arrive singly and unechoed, and Ctrl+C comes in as byte 3 instead of
  // raising a signal. Clearing ICRNL below keeps Return as \r, and clearing IXON lets Ctrl+S and
  // Ctrl+Q through.
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  // Hides the cursor, resets the attribute and clears the screen, in that order. Restoring shows
  // the cursor again, at row 1, column 1 here, because nothing has been presented yet.
  EXPECT_EQ(pty.output(), "\x1b[?25l\x1b[0m\x1b[2J");

  device->restore();
  EXPECT_TRUE(same_modes(pty.modes(), before));
  EXPECT_EQ(pty.output(), "\x1b[0m\x1b[1;1H\x1b[?25h");
  // Restoring again must do nothing, and neither may the destructor that follows. A second run
  // would write over whatever the shell had printed by then.
  device->restore();
  device.reset();
  EXPECT_EQ(pty.output(), "") << "restored twice";
}

TEST(TerminalModes, TheDestructorRestores) {
  Pty pty;
  const termios before = pty.modes();
  open_on(pty).reset();
  EXPECT_TRUE(same_modes(pty.modes(), before));
  EXPECT_NE(pty.output().find("\x1b[?25h"), std::string::npos) << "cursor left hidden";
}

TEST(TerminalModes, TheCursorIsLeftWhereTheModelHasItOnALineOfItsOwn) {
  struct Case {
    int row, col;
    std::string leave;
  };
  // In column 1 the cursor already begins a line, so nothing is added. In column 40 a line break
  // follows, so that what is printed next does not continue the row.
  const Case cases[] = {
      {25, 1, "\x1b[0m\x1b[25;1H\x1b[?25h"},
      {12, 40, "\x1b[0m\x1b[12;40H\r\n\x1b[?25h"},
  };
  for (const Case& c : cases) {
    Pty pty;
    auto device = open_on(pty);
    ASSERT_TRUE(device);
    device->present(Grid{}, c.row, c.col);
    pty.output();
    device->restore();
    EXPECT_EQ(pty.output(), c.leave) << "cursor at " << c.row << "," << c.col;
  }
}

TEST(TerminalPresent, WritesOnlyWhatChanged) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  const Cell title{' ', 15, 1, false};
  device->present(grid_with("TITLE", 3, 30, title), 1, 1);
  EXPECT_NE(pty.output().find(cursor_to(1, 1)), std::string::npos);
  // Only the cursor position differs from the last call. The cursor is hidden while the device is
  // open, so no bytes are needed.
  device->present(grid_with("TITLE", 3, 30, title), 4, 1);
  EXPECT_EQ(pty.output(), "");
  device->present(grid_with("TITLE", 3, 31, title), 4, 1);
  // "TITLE" one column on: every cell from 30 to 35 differs; the blank at
  // 30 has the attribute that the last cell drawn left selected.
  EXPECT_EQ(pty.output(), cursor_to(3, 30) + " " + sgr_of(title) + "TITLE");
}

TEST(TerminalKeys, SequencesComeBackAsPcKeys) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  // Five keys in one write. Each read_key must give exactly one of them and keep the remaining
  // bytes for the next call.
  pty.type("\x1b[A5\r\x7f\x1b[24~");
  EXPECT_EQ(device->read_key(), keys::ext(keys::kUp));
  EXPECT_EQ(device->read_key(), keys::ch('5'));
  EXPECT_EQ(device->read_key(), keys::ch(keys::kEnter));
  EXPECT_EQ(device->read_key(), keys::ch(keys::kBackspace));
  EXPECT_EQ(device->read_key(), keys::ext(keys::kF12));
}

TEST(TerminalKeys, ALoneEscapeIsTheEscapeKey) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  pty.type("\x1b");
  EXPECT_EQ(device->read_key(), keys::ch(keys::kEscape));
  // Typed only after the Escape has been read. Sent together, the two bytes would be one Alt key.
  pty.type("x");
  EXPECT_EQ(device->read_key(), keys::ch('x'));
}

// Keys typed ahead while the program is busy arrive in one read.
TEST(TerminalKeys, AnAltKeyTypedAheadWithMoreKeysIsOneKey) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  pty.type("\x1b" "5\x1b" "3x");
  EXPECT_EQ(device->read_key(), keys::ext(124));
  EXPECT_EQ(device->read_key(), keys::ext(122));
  EXPECT_EQ(device->poll_key(), keys::ch('x'));
}

// The keys after the one that opened the prompt are the prompt's line, where
// Escape followed by text cancels what came before it.
TEST(TerminalKeys, WhatFollowsTheKeyTakenIsDecodedAsTheLineTypedAhead) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  // The same bytes mean different things to the two readers. In the screens ESC B would be an Alt
  // key; in the line typed ahead more text follows the pair, so Escape and B are separate. The
  // last pair has nothing behind it and stays Alt+5.
  pty.type("4A\x1b" "B\r\x1b" "5");
  EXPECT_EQ(device->read_key(), keys::ch('4'));
  device->suspend();
  EXPECT_EQ(device->take_type_ahead(),
            (std::vector<Key>{keys::ch('A'), keys::ch(keys::kEscape), keys::ch('B'),
                              keys::ch(keys::kEnter), keys::ext(124)}));
  device->resume();
}

TEST(TerminalKeys, AnEmptyPollGivesNothing) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->poll_key(), std::nullopt);
}

TEST(TerminalKeys, AHungUpTerminalEndsAsSighupWould) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  // With the master closed no key can ever come. read_key must leave by the exception that carries
  // SIGHUP instead of waiting or returning a made-up key.
  pty.close_master();
  try {
    device->read_key();
    ADD_FAILURE() << "read_key returned";
  } catch (const process::Interrupted& interrupted) {
    EXPECT_EQ(interrupted.signal, SIGHUP);
  }
}

TEST(TerminalSound, TonesInARowRingOneBellAndTheBellAlwaysRings) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  pty.output();
  device->play_tone(600, 3);
  device->play_tone(500, 3);
  EXPECT_EQ(pty.output(), "\a");
  // Asking for a key ends the row of tones, so the next tone rings again. ring_bell is not merged
  // like this: two calls give two bells.
  device->poll_key();
  device->play_tone(600, 3);
  EXPECT_EQ(pty.output(), "\a");
  device->ring_bell();
  device->ring_bell();
  EXPECT_EQ(pty.output(), "\a\a");
}

TEST(TerminalSize, TheMessageIsWrappedToANarrowTerminal) {
  Pty pty(20, 40);
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  // The text up to "least" is 39 characters long and just fits 40 columns; adding "80" would make
  // 42, so the break comes there. Pty takes rows before columns, while the message gives columns
  // first.
  EXPECT_NE(pty.output().find("Please enlarge the terminal to at least\r\n80 x 25 (now 40 x 20)"),
            std::string::npos);
}

TEST(TerminalSize, TooSmallShowsAMessageUntilLargeEnough) {
  Pty pty(20, 70);
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  EXPECT_NE(pty.output().find("Please enlarge the terminal to at least 80 x 25 (now 70 x 20)"),
            std::string::npos);
  const Cell title{' ', 15, 1, false};
  // The device must remember this grid although it draws nothing. The redraw after the resize
  // comes without another present. The text ends in row 25, column 80, the last cell to fit.
  device->present(grid_with("TITLE", 25, 76, title), 25, 1);
  EXPECT_EQ(pty.output(), "") << "cells drawn on a terminal too small for them";

  pty.resize(25, 80);
  // The resize must not pass for a key: the poll still reports that none was typed.
  EXPECT_EQ(device->poll_key(), std::nullopt);
  const std::string redraw = pty.output();
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find(cursor_to(1, 1)), std::string::npos);
  EXPECT_NE(redraw.find(cursor_to(25, 1)), std::string::npos);
  EXPECT_NE(redraw.find(sgr_of(title) + "TITLE"), std::string::npos);

  // One row short is too small, however wide the terminal is.
  pty.resize(24, 100);
  device->poll_key();
  EXPECT_NE(pty.output().find("(now 100 x 24)"), std::string::npos);
}

// Nobody polls the keyboard during long work: the resize is taken anyway.
TEST(TerminalSize, AResizeIsTakenWhileNobodyPolls) {
  Pty pty;
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  const Cell title{' ', 15, 1, false};
  device->present(grid_with("TITLE", 3, 30, title), 25, 1);
  pty.output();

  pty.resize(20, 70);
  // No poll or present lies between the resize and this check, so the signal alone must have
  // brought the message out.
  EXPECT_NE(pty.output().find("Please enlarge the terminal to at least 80 x 25 (now 70 x 20)"),
            std::string::npos);
  pty.resize(25, 80);
  EXPECT_NE(pty.output().find(sgr_of(title) + "TITLE"), std::string::npos) << "not drawn anew";
}

// A signal handler writes this while the test reads it, so it needs the type that C++ guarantees
// can be accessed whole, and volatile so that the reads are not optimised away.
volatile std::sig_atomic_t g_resizes_seen_before = 0;
extern "C" void count_resize_before(int) { g_resizes_seen_before = g_resizes_seen_before + 1; }

// SIGWINCH is the device's until it restores the terminal; then the handler
// it had before is back.
TEST(TerminalSize, ResizesAreTheDevicesOnlyUntilItRestores) {
  // Must be installed before the device opens, so that this is the handler the device saves and
  // later puts back. Being declared first, it is destroyed last, after the device, and returns the
  // handler that the rest of the test program had.
  struct ResizeHandlerBefore {
    struct sigaction saved {};
    ResizeHandlerBefore() {
      struct sigaction counting {};
      counting.sa_handler = count_resize_before;
      sigemptyset(&counting.sa_mask);
      sigaction(SIGWINCH, &counting, &saved);
      g_resizes_seen_before = 0;
    }
    ~ResizeHandlerBefore() { sigaction(SIGWINCH, &saved, nullptr); }
  } before;
  Pty pty(20, 70);
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  pty.output();
  pty.resize(25, 80);
  EXPECT_NE(pty.output().find("\x1b[2J"), std::string::npos) << "the resize was not taken";
  // While the device is open it handles the signal alone and does not pass it on to the earlier
  // handler.
  EXPECT_EQ(g_resizes_seen_before, 0);

  device->restore();
  pty.output();
  pty.resize(20, 70);
  EXPECT_EQ(g_resizes_seen_before, 1);
  EXPECT_EQ(pty.output(), "") << "a resize taken after the terminal was given back";
}

TEST(TerminalSuspend, HandsTheOriginalModesToAPromptAndTakesThemBack) {
  Pty pty;
  const termios before = pty.modes();
  auto device = open_on(pty);
  ASSERT_TRUE(device);
  const Grid grid = grid_with("C:\\>", 3, 1, Cell{' ', 7, 2, false});
  device->present(grid, 5, 1);
  pty.output();

  device->suspend();
  EXPECT_TRUE(same_modes(pty.modes(), before));
  // The prompt gets the cursor in column 1 of row 5, where the model had it, visible and without
  // an extra line break.
  EXPECT_EQ(pty.output(), "\x1b[0m\x1b[5;1H\x1b[?25h");

  device->resume();
  EXPECT_EQ(pty.modes().c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(pty.output(), "\x1b[?25l\x1b[0m\x1b[2J");
  // The grid is the same as before, but resume has cleared the screen. What was remembered as
  // drawn no longer holds, so everything down to row 25 must be written again.
  device->present(grid, 5, 1);
  const std::string redraw = pty.output();
  EXPECT_NE(redraw.find(cursor_to(25, 1)), std::string::npos) << "not drawn anew";
  EXPECT_NE(redraw.find("C:\\>"), std::string::npos);
}

}  // namespace
}  // namespace pk::screen
