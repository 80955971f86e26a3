#pragma once
// The real surface: the terminal on standard input and output, driven with
// ANSI sequences over termios. The last screen stays visible after the
// program ends, with the shell's prompt below it. One class, in a file a
// concern: terminal.cpp (opening and output), terminal_modes.cpp,
// terminal_input.cpp, terminal_resize.cpp, terminal_suspend.cpp.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <termios.h>

#include "process/signal_pipe.h"
#include "screen/device.h"
#include "screen/terminal_paint.h"

namespace pk::screen {

class TerminalDevice final : public Device {
 public:
  struct Opening {
    std::unique_ptr<TerminalDevice> device;  // set on success
    std::string error;                       // why not, otherwise
  };

  // The terminal of standard input and output, TERM from the environment.
  static Opening open_standard();
  // The terminal on the given descriptors (both must be a terminal) with the
  // given terminal type (nullptr when unset).
  static Opening open(int in_fd, int out_fd, const char* term);

  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;
  ~TerminalDevice() override;

  void present(const Grid& cells, int cursor_row, int cursor_col) override;
  std::optional<Key> poll_key() override;
  Key read_key() override;
  // No speaker: tones that follow one another without the keyboard being
  // asked in between (the two tones of the error beep) ring the bell once.
  void play_tone(int hz, int ticks) override;
  void ring_bell() override;
  void suspend() override;
  void resume() override;
  std::vector<Key> take_type_ahead() override;

  // Undoes every change made to the terminal: attributes reset, cursor shown
  // at the model's cursor, modes as they were. Safe to call more than once.
  // The model's final cursor counts only once presented.
  void restore();

 private:
  TerminalDevice(int in_fd, int out_fd);
  bool set_up(std::string& error);
  void write_out(std::string_view bytes);
  void draw();

  // Modes and their undo (terminal_modes.cpp).
  bool enter_raw_modes(std::string& error);
  void take_over_screen();
  std::string leave_sequence() const;
  void note_leave_bytes() const;

  // Resizes (terminal_resize.cpp).
  bool route_resizes(std::string& error);
  bool start_watching_resizes(std::string& error);
  void watch_resizes();
  void stop_watching_resizes();
  void read_size();
  void show_enlarge_message();
  void take_resize();

  // Input with the Escape wait (terminal_input.cpp).
  void wait_for_input(int timeout_ms);
  // Appends what the terminal has sent to pending_; false when nothing was
  // there after all.
  bool read_some();
  // Waits that long for more input and appends it; false when none came.
  bool more_input_within(int timeout_ms);
  // The next key of pending_ for the screens, nothing when it holds none.
  std::optional<Key> next_key();
  void take_waiting_input();

  int in_;
  int out_;
  termios original_{};
  termios raw_{};
  std::vector<std::function<void()>> undo_;

  FrontBuffer front_;
  Grid model_{};
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  int rows_ = kRows;
  int cols_ = kCols;
  bool too_small_ = false;
  bool suspended_ = false;
  bool tone_rung_ = false;

  // The keyboard's state, the main thread's alone.
  std::string pending_;  // input bytes not decoded yet

  // The output and the state above it are shared with the thread that
  // takes resizes.
  std::mutex mutex_;
  process::SignalPipe resizes_;  // SIGWINCH
  std::thread resize_watcher_;
  int stop_pipe_[2] = {-1, -1};
};

}  // namespace pk::screen
