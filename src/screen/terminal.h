#pragma once
// The real surface: the terminal on standard input and output, driven with
// ANSI sequences over termios. The last screen stays visible after the
// program ends, with the shell's prompt below it. The device draws and
// rings; its parts keep the terminal's modes with the undo of every change
// (TerminalModes), read the keys (KeyInput) and watch for resizes
// (ResizeWatcher). terminal.cpp opens, draws and gives the terminal back;
// terminal_resize.cpp takes a new size, terminal_suspend.cpp hands the
// terminal over to a command prompt.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "screen/device.h"
#include "screen/key_input.h"
#include "screen/resize_watcher.h"
#include "screen/terminal_modes.h"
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
  // What the terminal shows once the device has gone: the last screen, with
  // the shell's prompt below it (the program's way), or what the terminal
  // showed before, the screen drawn on the terminal's alternate screen (a
  // chooser that a shell command opens).
  enum class Leaving { LastScreen, ScreenBefore };
  // The terminal on the given descriptors (both must be a terminal) with the
  // given terminal type (nullptr when unset).
  static Opening open(int in_fd, int out_fd, const char* term, Leaving leaving = Leaving::LastScreen);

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
  TerminalDevice(int in_fd, int out_fd, Leaving leaving);
  bool set_up(std::string& error);
  void write_out(std::string_view bytes);
  void draw();
  bool too_small() const { return rows_ < kRows || cols_ < kCols; }

  // The program's screen over the terminal, and what it leaves behind
  // (terminal.cpp).
  void take_over_screen();
  std::string leave_sequence() const;
  void note_leave_bytes() const;

  // Resizes (terminal_resize.cpp).
  bool route_resizes(std::string& error);
  bool start_watching_resizes(std::string& error);
  void read_size();
  void show_enlarge_message();
  void take_resize();

  int out_;
  Leaving leaving_;
  TerminalModes modes_;
  KeyInput keys_;  // the main thread's alone

  FrontBuffer front_;
  Grid model_{};
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  int rows_ = kRows;
  int cols_ = kCols;
  bool suspended_ = false;
  bool tone_rung_ = false;

  // The output and the state above it are shared with the watcher's thread.
  std::mutex mutex_;
  ResizeWatcher resizes_;
};

}  // namespace pk::screen
