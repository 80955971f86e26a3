#include "screen/terminal.h"

#include <mutex>

#include <unistd.h>

#include <cstdlib>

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

TerminalDevice::TerminalDevice(int in_fd, int out_fd, Leaving leaving) : in_(in_fd), out_(out_fd), leaving_(leaving) {}

TerminalDevice::~TerminalDevice() { restore(); }

// Every change to the terminal pushes the step that undoes it.
bool TerminalDevice::set_up(std::string& error) {
  if (!enter_raw_modes(error) || !route_resizes(error)) return false;
  take_over_screen();
  read_size();
  if (too_small_) show_enlarge_message();
  // A resize is taken at once, whatever the program is doing (a scan, the
  // writing of GO.BAT): a thread of its own waits for it.
  return start_watching_resizes(error);
}

// When the terminal has gone, nothing more can be shown.
void TerminalDevice::write_out(std::string_view bytes) { process::write_all(out_, bytes); }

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

void TerminalDevice::play_tone(int, int) {
  if (tone_rung_) return;
  ring_bell();
  tone_rung_ = true;
}

void TerminalDevice::ring_bell() {
  const std::lock_guard lock(mutex_);
  write_out(kBell);
}

}  // namespace pk::screen
