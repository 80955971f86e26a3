#include "screen/terminal.h"

#include <algorithm>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "process/last_resort.h"
#include "process/signals.h"
#include "screen/keys_decode.h"

namespace pk::screen {

namespace {

constexpr int kIdleWaitMs = 10;    // an empty poll waits this long for input
constexpr int kEscapeWaitMs = 25;  // what tells a lone Escape from a sequence

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kClear = "\x1b[2J";
constexpr std::string_view kBell = "\a";

// SIGWINCH only writes to this pipe; the keyboard poll reads it.
int g_resize_pipe[2] = {-1, -1};

extern "C" void on_resize_signal(int) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_resize_pipe[1], &byte, 1);
  errno = saved_errno;
}

bool can_position_cursor(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::string term_problem(const char* term) {
  if (term == nullptr || *term == '\0')
    return "TERM is not set, so the terminal cannot position the cursor";
  return std::string("the terminal type \"") + term + "\" cannot position the cursor";
}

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

void drain(int fd) {
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}

// The request to enlarge, its words wrapped to the terminal's width.
std::string enlarge_message(int rows, int cols) {
  const std::string text = "Please enlarge the terminal to at least " + std::to_string(kCols) +
                           " x " + std::to_string(kRows) + " (now " + std::to_string(cols) +
                           " x " + std::to_string(rows) + ")";
  std::string wrapped;
  int column = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const int length = static_cast<int>(end - start);
    if (column > 0 && column + 1 + length > cols) {
      wrapped += "\r\n";
      column = 0;
    } else if (column > 0) {
      wrapped += ' ';
      ++column;
    }
    wrapped.append(text, start, end - start);
    column += length;
    start = end + 1;
  }
  return wrapped;
}

}  // namespace

TerminalDevice::Opening TerminalDevice::open_standard() {
  return open(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"));
}

TerminalDevice::Opening TerminalDevice::open(int in_fd, int out_fd, const char* term) {
  if (isatty(in_fd) == 0 || isatty(out_fd) == 0)
    return {nullptr, "standard input and output must be a terminal"};
  if (!can_position_cursor(term)) return {nullptr, term_problem(term)};
  std::unique_ptr<TerminalDevice> device(new TerminalDevice(in_fd, out_fd));
  std::string error;
  if (!device->set_up(error)) return {nullptr, error};
  return {std::move(device), {}};
}

TerminalDevice::TerminalDevice(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {}

TerminalDevice::~TerminalDevice() { restore(); }

// Every change to the terminal pushes the step that undoes it.
bool TerminalDevice::set_up(std::string& error) {
  if (tcgetattr(in_, &original_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  raw_ = raw_modes(original_);
  // However the program ends, even by a crash, the terminal comes back.
  process::note_terminal(in_, original_, out_);
  undo_.push_back([] { process::forget_terminal(); });
  note_leave_bytes();
  if (tcsetattr(in_, TCSADRAIN, &raw_) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  undo_.push_back([this] { tcsetattr(in_, TCSADRAIN, &original_); });

  if (g_resize_pipe[0] < 0 && pipe2(g_resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = on_resize_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGWINCH, &action, &previous);
  undo_.push_back([previous] { sigaction(SIGWINCH, &previous, nullptr); });

  // The program's screen starts on a clear terminal; the cursor stays hidden
  // while it is up.
  std::string start(kHideCursor);
  start += kResetAttributes;
  start += kClear;
  write_out(start);
  undo_.push_back([this] { write_out(leave_sequence()); });

  read_size();
  if (too_small_) show_enlarge_message();

  // A resize is taken at once, whatever the program is doing (a scan, the
  // writing of GO.BAT): a thread of its own waits for it.
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  resize_watcher_ = std::thread([this] { watch_resizes(); });
  return true;
}

void TerminalDevice::watch_resizes() {
  for (;;) {
    pollfd fds[2] = {{g_resize_pipe[0], POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // EINTR: the resize signal itself
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    drain(g_resize_pipe[0]);
    const std::lock_guard lock(mutex_);
    // At a command prompt the terminal is the prompt's; resume() looks.
    if (!suspended_) take_resize();
  }
}

void TerminalDevice::stop_watching_resizes() {
  if (!resize_watcher_.joinable()) return;
  const char byte = 1;
  while (write(stop_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
  }
  resize_watcher_.join();
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
  stop_pipe_[0] = stop_pipe_[1] = -1;
}

void TerminalDevice::restore() {
  stop_watching_resizes();
  const std::lock_guard lock(mutex_);
  while (!undo_.empty()) {
    const std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
}

// Attributes reset and the cursor shown where the model has it, so that the
// shell's prompt comes out there, on a line of its own.
std::string TerminalDevice::leave_sequence() const {
  std::string bytes(kResetAttributes);
  if (too_small_) {
    bytes += "\r\n";
  } else if (!suspended_) {
    bytes += cursor_to(cursor_row_, cursor_col_);
    if (cursor_col_ > 1) bytes += "\r\n";
  }
  bytes += kShowCursor;
  return bytes;
}

// What puts the terminal right if the program cannot end in order: the
// prompt then comes below the screen, as after the exit item.
void TerminalDevice::note_leave_bytes() const {
  std::string bytes(kResetAttributes);
  if (too_small_)
    bytes += "\r\n";
  else if (!suspended_)
    bytes += cursor_to(kRows, 1);
  bytes += kShowCursor;
  process::note_leave_bytes(bytes);
}

void TerminalDevice::write_out(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(out_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd writable{out_, POLLOUT, 0};
      if (poll(&writable, 1, 100) > 0) continue;
    }
    return;  // the terminal has gone: nothing more can be shown
  }
}

void TerminalDevice::read_size() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    cols_ = size.ws_col;
  } else {
    // A terminal that does not tell its size is taken to be large enough.
    rows_ = kRows;
    cols_ = kCols;
  }
  too_small_ = rows_ < kRows || cols_ < kCols;
  note_leave_bytes();
}

void TerminalDevice::show_enlarge_message() {
  std::string bytes(kResetAttributes);
  bytes += kClear;
  bytes += cursor_to(1, 1);
  bytes += enlarge_message(rows_, cols_);
  write_out(bytes);
}

void TerminalDevice::take_resize() {
  const int old_rows = rows_;
  const int old_cols = cols_;
  read_size();
  if (rows_ == old_rows && cols_ == old_cols) return;
  // Whatever the terminal made of the old screen, it is drawn anew.
  front_.forget();
  if (too_small_) {
    show_enlarge_message();
    return;
  }
  std::string bytes(kResetAttributes);
  bytes += kClear;
  write_out(bytes);
  draw();
}

void TerminalDevice::draw() {
  if (too_small_ || suspended_) return;
  const std::string bytes = front_.update(model_);
  if (!bytes.empty()) write_out(bytes);
}

void TerminalDevice::present(const Grid& cells, int cursor_row, int cursor_col) {
  const std::lock_guard lock(mutex_);
  model_ = cells;
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
  draw();
}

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

void TerminalDevice::play_tone(int, int) {
  if (tone_rung_) return;
  ring_bell();
  tone_rung_ = true;
}

void TerminalDevice::ring_bell() {
  const std::lock_guard lock(mutex_);
  write_out(kBell);
}

// The terminal goes back to the modes it had, with the cursor shown where
// the model has it, for a command prompt.
void TerminalDevice::suspend() {
  if (suspended_) return;
  take_waiting_input();
  const std::lock_guard lock(mutex_);
  std::string bytes(kResetAttributes);
  if (!too_small_) bytes += cursor_to(cursor_row_, cursor_col_);
  bytes += kShowCursor;
  write_out(bytes);
  tcsetattr(in_, TCSADRAIN, &original_);
  suspended_ = true;
  note_leave_bytes();
  front_.forget();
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

void TerminalDevice::resume() {
  const std::lock_guard lock(mutex_);
  if (!suspended_) return;
  tcsetattr(in_, TCSADRAIN, &raw_);
  // What was typed at or for the prompt and left unread is the prompt's.
  tcflush(in_, TCIFLUSH);
  keys_.clear();
  pending_.clear();
  suspended_ = false;
  read_size();
  std::string bytes(kHideCursor);
  bytes += kResetAttributes;
  bytes += kClear;
  write_out(bytes);
  if (too_small_) show_enlarge_message();
}

}  // namespace pk::screen
