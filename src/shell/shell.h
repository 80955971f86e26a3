#pragma once
// The program's side of the command interpreter: run_command and the
// probe-file existence test.

#include <istream>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "dos/dos.h"
#include "interpreter/interpreter.h"
#include "screen/screen.h"

namespace pk::shell {

// Console output of commands while the program's screen is up: written into
// the screen model at the cursor, as DOS console output would be.
class ScreenConsole : public dos::Console {
 public:
  explicit ScreenConsole(screen::Screen& screen) : screen_(screen) {}
  void write(std::string_view cp437) override;
  void clear() override;
  bool is_terminal() const override { return false; }

 private:
  screen::Screen& screen_;
};

class Shell {
 public:
  Shell(dos::Dos& dos, screen::Screen& screen);

  // Runs one command line and waits for it. The empty line hands the
  // terminal to an interactive prompt until the user types EXIT.
  void run_command(std::string_view line);

  // The probe-file existence test: removes a probe file left from before,
  // runs the IF EXIST line, appends "N" as a line to the probe file, reads
  // back its first field (blanks removed at both ends) and deletes the file.
  // "Y" when the target exists, "N" when it does not.
  std::string probe_exists(std::string_view line, std::string_view probe_file);

  // Where the interactive prompt reads its lines and writes its output
  // (standard input and the terminal unless set).
  void set_prompt_io(std::istream& input, dos::Console& console) {
    prompt_input_ = &input;
    prompt_console_ = &console;
  }

 private:
  dos::Dos& dos_;
  screen::Screen& screen_;
  ScreenConsole screen_console_;
  dos::TerminalConsole terminal_console_;
  std::istream* prompt_input_;
  dos::Console* prompt_console_;
};

}  // namespace pk::shell
