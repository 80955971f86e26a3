#include "screen/terminal.h"

#include <mutex>

#include <unistd.h>

#include <cstdlib>

#include "process/last_resort.h"
#include "process/write_all.h"

namespace pk::screen {

namespace {

bool can_position_cursor(const char* term) {
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::string term_problem(const char* term) {
  if (term == nullptr || *term == '\0')
    return "TERM is not set, so the terminal cannot position the cursor";
  return std::string("the terminal type \"") + term + "\" cannot position the cursor";
}

}  // namespace

TerminalDevice::Opening TerminalDevice::open_standard() {
  return open(STDIN_FILENO, STDOUT_FILENO, std::getenv("TERM"));
}

TerminalDevice::Opening TerminalDevice::open(int in_fd, int out_fd, const char* term, Leaving leaving) {
  if (isatty(in_fd) == 0 || isatty(out_fd) == 0)
    return {nullptr, "standard input and output must be a terminal"};
  if (!can_position_cursor(term)) return {nullptr, term_problem(term)};
  std::unique_ptr<TerminalDevice> device(new TerminalDevice(in_fd, out_fd, leaving));
  std::string error;
  if (!device->set_up(error)) return {nullptr, error};
  return {std::move(device), {}};
}

TerminalDevice::TerminalDevice(int in_fd, int out_fd, Leaving leaving)
    : out_(out_fd), leaving_(leaving), modes_(in_fd), keys_(in_fd) {}

TerminalDevice::~TerminalDevice() { restore(); }

// Every change to the terminal leaves the step that undoes it with modes_.
bool TerminalDevice::set_up(std::string& error) {
  note_leave_bytes();
  if (!modes_.enter_raw(out_, error) || !route_resizes(error)) return false;
  take_over_screen();
  read_size();
  if (too_small()) show_enlarge_message();
  return start_watching_resizes(error);
}

// When the terminal has gone, nothing more can be shown.
void TerminalDevice::write_out(std::string_view bytes) { process::write_all(out_, bytes); }

void TerminalDevice::draw() {
  if (too_small() || suspended_) return;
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
  tone_rung_ = false;
  return keys_.poll_key();
}

Key TerminalDevice::read_key() {
  tone_rung_ = false;
  return keys_.read_key();
}

std::vector<Key> TerminalDevice::take_type_ahead() { return keys_.take_type_ahead(); }

void TerminalDevice::play_tone(int, int) {
  if (tone_rung_) return;
  ring_bell();
  tone_rung_ = true;
}

void TerminalDevice::ring_bell() {
  const std::lock_guard lock(mutex_);
  write_out(kBell);
}

// The program's screen starts on a clear terminal; the cursor stays hidden
// while it is up.
void TerminalDevice::take_over_screen() {
  std::string start(leaving_ == Leaving::ScreenBefore ? kEnterAlternateScreen : "");
  start += kHideCursor;
  start += kResetAttributes;
  start += kClear;
  write_out(start);
  modes_.on_undo([this] { write_out(leave_sequence()); });
}

void TerminalDevice::restore() {
  resizes_.stop();
  const std::lock_guard lock(mutex_);
  modes_.undo_all();
}

// Attributes reset and the cursor shown where the model has it, so that the
// shell's prompt comes out there, on a line of its own.
std::string TerminalDevice::leave_sequence() const {
  std::string bytes(kResetAttributes);
  if (leaving_ == Leaving::ScreenBefore) return bytes + std::string(kLeaveAlternateScreen) + std::string(kShowCursor);
  if (too_small()) {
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
  if (leaving_ == Leaving::ScreenBefore) {
    process::note_leave_bytes(bytes + std::string(kLeaveAlternateScreen) + std::string(kShowCursor));
    return;
  }
  if (too_small())
    bytes += "\r\n";
  else if (!suspended_)
    bytes += cursor_to(kRows, 1);
  bytes += kShowCursor;
  process::note_leave_bytes(bytes);
}

}  // namespace pk::screen
