/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm screen, so that tests
 * can check the characters, colours and cursor a user would see. The constructor forks the child
 * and sets up the emulator; after that its output arrives through pump, which wait_until, settle
 * and wait_exit call. Queries such as cell and screen_text read the emulator as it stands and
 * fetch nothing, so a test waits first and checks afterwards. Rows and columns count from 1 here
 * and from 0 in libvterm.
 */
#include "e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "text/cp437.h"
#include "support/c_strings.h"

extern char** environ;

namespace pk::e2e {

namespace fs = std::filesystem;

namespace {

// The environment of the program: the test's own, with TERM, DOSDRIVES and
// the launch's entries put in.
std::vector<std::string> environment_for(const Launch& launch) {
  // Later assignments replace earlier ones, so an entry in launch.env wins over the TERM and
  // DOSDRIVES set here. An entry without a value removes the variable from the child's
  // environment.
  std::map<std::string, std::optional<std::string>> changes{{"TERM", "xterm-256color"}};
  if (!launch.dosdrives.empty()) changes["DOSDRIVES"] = launch.dosdrives;
  for (const auto& [name, value] : launch.env) changes[name] = value;

  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!changes.contains(std::string(entry.substr(0, entry.find('='))))) entries.emplace_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) entries.push_back(name + "=" + *value);
  return entries;
}

// libvterm's palette index 0-15 is in ANSI order; the red and blue bits
// swap back to PC order.
int pc_colour(const VTermColor& colour, int default_colour, int count) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return default_colour;
  // -1 matches no PC colour: it stands for an RGB colour or an index at or above count.
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx >= count) return -1;
  const int ansi = colour.indexed.idx;
  // Green (2) and bright (8) stay, bit 0 moves to bit 2 and bit 2 to bit 0. ANSI red 1 becomes 4,
  // and ANSI bright yellow 11 becomes 14.
  return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi >> 2) & 1);
}

std::string utf8_of(uint32_t code_point) {
  std::string text;
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xc0 | (code_point >> 6));
    text += static_cast<char>(0x80 | (code_point & 0x3f));
  } else if (code_point < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+2584 becomes E2 96 84.
    text += static_cast<char>(0xe0 | (code_point >> 12));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (code_point & 0x3f));
  } else {
    text += static_cast<char>(0xf0 | (code_point >> 18));
    text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
    text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
    text += static_cast<char>(0x80 | (code_point & 0x3f));
  }
  return text;
}

// The code whose glyph the terminal shows (a blank is 32; the glyphs of
// the control codes count too, as the program draws them).
unsigned char cp437_of(uint32_t code_point) {
  static const std::map<std::string, unsigned char> codes = [] {
    std::map<std::string, unsigned char> by_glyph;
    // Counting down lets the lowest code win where several share a glyph, since each assignment
    // overwrites the one before.
    for (int code = 255; code >= 1; --code)
      by_glyph[std::string(text::cp437_glyph(static_cast<unsigned char>(code)))] =
          static_cast<unsigned char>(code);
    return by_glyph;
  }();
  // libvterm reports 0 for a cell nothing was written to.
  if (code_point == 0) return ' ';
  const auto found = codes.find(utf8_of(code_point));
  return found == codes.end() ? '?' : found->second;
}

}  // namespace

// The user pointer is the session registered with vterm_screen_set_callbacks, so each session
// counts its own bells.
struct VTermCallbacks {
  static int bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<PtySession*>(user)->cursor_visible_ = value->boolean != 0;
    return 1;
  }
};

PtySession::PtySession(const Launch& launch)
    : terminal_(launch.rows, launch.cols), rows_(launch.rows), cols_(launch.cols) {
  const int slave = terminal_.slave();
  // Taken before the fork, so the child cannot have changed the modes yet.
  initial_modes_ = terminal_.modes();

  // Everything the child needs is made before the fork.
  const std::string path = (fs::path(PK_BUILD_DIR) / launch.program).string();
  std::vector<std::string> argv_texts{path};
  argv_texts.insert(argv_texts.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env_texts = environment_for(launch);
  std::vector<char*> argv = test::c_strings(argv_texts);
  std::vector<char*> envp = test::c_strings(env_texts);
  const std::string cwd = launch.cwd.string();

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only a session leader without a terminal can take one as its controlling terminal, so setsid
    // must come before TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    // _exit skips the exit handlers and stdio buffers copied from the test process. Status 126
    // means the directory could not be entered, 127 that the program could not be started.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  vterm_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because libvterm keeps the pointer rather than a copy.
  static VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.bell = VTermCallbacks::bell;
    c.settermprop = VTermCallbacks::settermprop;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // A program may draw on the alternate screen and give the first one back.
  vterm_screen_enable_altscreen(screen_, 1);
  // The reset follows the callbacks so that the initial terminal properties reach them too.
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  // Once reaped, the pid may belong to another process, so only a child without a status is
  // killed.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (vterm_ != nullptr) vterm_free(vterm_);
}

void PtySession::send(std::string_view bytes) { terminal_.type(bytes); }

void PtySession::pump(int timeout_ms) {
  pollfd readable{terminal_.master(), POLLIN, 0};
  if (poll(&readable, 1, timeout_ms) <= 0) return;
  char bytes[8192];
  const ssize_t n = read(terminal_.master(), bytes, sizeof bytes);
  if (n <= 0) return;
  bytes_read_ += static_cast<std::size_t>(n);
  // The callbacks run inside this call, so bells and cursor visibility are current when it
  // returns.
  vterm_input_write(vterm_, bytes, static_cast<std::size_t>(n));
}

void PtySession::reap() {
  if (status_) return;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) != pid_) return;
  ExitStatus status;
  // A child that handles SIGTERM and exits with 143 has code 143; one killed by it has signal 15.
  if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
  status_ = status;
}

bool PtySession::wait_until(const std::function<bool()>& condition,
                            std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Tested before the deadline, so output from the last pump still counts and a zero deadline
    // gives one check.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    pump(10);
  }
}

bool PtySession::wait_for_text(int row, int col, std::string_view cp437,
                               std::chrono::milliseconds deadline) {
  return wait_until([&] { return row_text(row, col, static_cast<int>(cp437.size())) == cp437; },
                    deadline);
}

void PtySession::settle() {
  // Returns after 150 ms without output; there is no overall deadline.
  pollfd readable{terminal_.master(), POLLIN, 0};
  while (poll(&readable, 1, 150) > 0) pump(0);
}

ScreenCell PtySession::cell(int row, int col) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw);
  ScreenCell cell;
  cell.ch = cp437_of(raw.chars[0]);
  cell.fg = pc_colour(raw.fg, 7, 16);
  // Backgrounds have only eight colours, so a bright one gives -1.
  cell.bg = pc_colour(raw.bg, 0, 8);
  cell.blink = raw.attrs.blink != 0;
  return cell;
}

test::ShownScreen PtySession::shown() const {
  // The lambda holds this, so the result must not outlive the session.
  return {cols_, [this](int row, int col) { return cell(row, col); }};
}

std::string PtySession::row_text(int row, int col, int count) const {
  return test::row_text(shown(), row, col, count);
}

std::string PtySession::screen_text() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) text += text::cp437_to_utf8(row_text(r, 1, cols_)) + "\n";
  return text;
}

int PtySession::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int PtySession::cursor_col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

termios PtySession::modes() const { return terminal_.modes(); }

void PtySession::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator is resized before the child hears of it, so the redraw meets a screen of the new
  // size.
  vterm_set_size(vterm_, rows, cols);
  // The kernel tells the program's process group with SIGWINCH.
  terminal_.set_size(rows, cols);
}

void PtySession::signal(int sig) { kill(pid_, sig); }

std::optional<ExitStatus> PtySession::wait_exit(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!status_) {
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    // Reading goes on during the wait, as a child blocked on a full terminal buffer could never
    // exit.
    pump(10);
    reap();
  }
  // Output written just before the exit may still be unread; this brings it onto the screen.
  settle();
  return status_;
}

::testing::AssertionResult has_text(const PtySession& session, int row, int col,
                                    std::string_view text, int fg, int bg) {
  return test::has_text(session.shown(), row, col, text, fg, bg);
}

}  // namespace pk::e2e
