#pragma once
// The program's side of the command interpreter: run_command and the
// probe-file existence test.

#include <chrono>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "dos/dos.h"
#include "interpreter/interpreter.h"
#include "process/children.h"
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

// How long the program waits for a drive: a scan whose listing has not
// grown for stall is given up on, and so is a probe of a drive (is it ready,
// is the scanner there) that has not answered after probe.
struct AnswerLimits {
  std::chrono::milliseconds stall = std::chrono::seconds(60);
  std::chrono::milliseconds probe = process::kProbeLimit;
};
// PATHKITE_STALL=SECONDS (a whole number from 1 to 86400) sets the stall
// limit; any other value leaves the default.
AnswerLimits answer_limits_from_environment();

class Shell {
 public:
  Shell(dos::Dos& dos, screen::Screen& screen);

  // Runs one command line and waits for it. The empty line hands the
  // terminal to an interactive prompt until the user types EXIT.
  void run_command(std::string_view line);
  // Runs the scanner's line: a scanner whose listing does not grow for the
  // stall limit is given up on (dos::ProgramStalled).
  void run_scanner(std::string_view line);

  const AnswerLimits& answer_limits() const { return limits_; }
  void set_answer_limits(const AnswerLimits& limits) { limits_ = limits; }

  // The probe-file existence test: removes a probe file left from before,
  // runs the IF EXIST line, appends "N" as a line to the probe file, reads
  // back its first field (blanks removed at both ends) and deletes the file.
  // "Y" when the target exists, "N" when it does not.
  std::string probe_exists(std::string_view line, std::string_view probe_file);
  // probe_exists for a target (a DOS path) on a drive that may not answer:
  // nothing when the target cannot be looked at within the probe limit.
  std::optional<std::string> probe_exists_in_time(std::string_view line, std::string_view probe_file,
                                                  std::string_view target);
  // True when the check ends within the probe limit, asked of a child
  // process of its own: a drive that does not answer keeps that child,
  // never the program. The check's own failure (a DosError) is thrown here.
  bool answers_in_time(const std::function<void()>& check) const;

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
  AnswerLimits limits_;

  void run_program_line(std::string_view line, std::chrono::milliseconds stall_limit);
};

}  // namespace pk::shell
