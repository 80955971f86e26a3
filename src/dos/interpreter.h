#pragma once
// The command interpreter: internal commands, redirections, programs,
// batch files, and the interactive prompt. No host shell reads a line.

#include <istream>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "dos/dos.h"

namespace pk::dos {

class Interpreter {
 public:
  Interpreter(Dos& dos, Console& console);

  // Runs one command line and waits for it to end. False when it could not
  // run: a bad command or file name, an invalid drive, a missing label.
  bool run_line(std::string_view line);

  // The interactive prompt (C:\WORK>): reads lines from input, runs them,
  // returns at EXIT or at the end of the input. Input is UTF-8 host text.
  // The prompt is printed before every line when show_prompt is set.
  void run_prompt(std::istream& input, bool show_prompt = true);

 private:
  Dos& dos_;
  Console& console_;
};

}  // namespace pk::dos
