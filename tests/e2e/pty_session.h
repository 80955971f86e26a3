#pragma once
// A built program run in a pseudo-terminal, its output read back into cells
// by a terminal emulator (libvterm), keys sent as a terminal sends them.
// Every wait has a deadline: a test fails rather than hangs.

#include <sys/types.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pseudo_terminal.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

struct VTerm;
struct VTermScreen;

namespace pk::e2e {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kDeadline = 10s;

// Keys as an xterm sends them.
namespace send {
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
}  // namespace send

// A temporary directory, removed with everything in it.
using test::TempDir;

struct Launch {
  std::string program = "pathkite";  // a file of the build directory
  std::vector<std::string> args;
  std::filesystem::path cwd;         // empty: the test's own
  std::string dosdrives;             // DOSDRIVES; empty: left unset
  int rows = 25;
  int cols = 80;
  // Environment entries set (a value) or removed (nothing); TERM is
  // xterm-256color unless given here.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

struct ExitStatus {
  int code = -1;   // the exit status, when the program exited
  int signal = 0;  // the signal that killed it, otherwise
};

using ScreenCell = test::ShownCell;

class PtySession {
 public:
  explicit PtySession(const Launch& launch);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void send(std::string_view bytes);
  // Reads the program's output until the condition holds; false when the
  // deadline passed first.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds deadline = kDeadline);
  bool wait_for_text(int row, int col, std::string_view cp437,
                     std::chrono::milliseconds deadline = kDeadline);
  // Reads output until the program has been quiet for a moment.
  void settle();

  // 1-based, as the program counts.
  ScreenCell cell(int row, int col) const;
  // The screen as the tests read it (support/screen_text.h).
  test::ShownScreen shown() const;
  std::string row_text(int row, int col = 1, int count = 80) const;
  std::string screen_text() const;  // every row, for failure messages
  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const { return cursor_visible_; }
  int bells() const { return bells_; }
  // How many bytes the program has written to the terminal so far.
  std::size_t bytes_read() const { return bytes_read_; }

  // The terminal's modes, as the program left or set them, and as they were
  // before it started.
  termios modes() const;
  const termios& initial_modes() const { return initial_modes_; }
  void resize(int rows, int cols);
  void signal(int sig);
  // Waits for the program to end; nothing when the deadline passed.
  std::optional<ExitStatus> wait_exit(std::chrono::milliseconds deadline = kDeadline);
  pid_t pid() const { return pid_; }

 private:
  void pump(int timeout_ms);
  void reap();

  test::PseudoTerminal terminal_;
  termios initial_modes_{};
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int cols_;
  int bells_ = 0;
  std::size_t bytes_read_ = 0;
  bool cursor_visible_ = true;

  friend struct VTermCallbacks;
};

using test::same_modes;

// True when the screen holds the CP437 text at (row, col) in fg on bg
// (fg 16-31: fg-16 blinking).
::testing::AssertionResult has_text(const PtySession& session, int row, int col,
                                    std::string_view text, int fg, int bg);

}  // namespace pk::e2e
