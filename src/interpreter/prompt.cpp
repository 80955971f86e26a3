// The interactive prompt: C:\WORK>, a line read, the line run.

#include <cstdio>
#include <iostream>
#include <string>

#include "interpreter/line_parsing.h"
#include "interpreter/interpreter.h"
#include "interpreter/interpreter_shared.h"
#include "process/signals.h"
#include "text/cp437.h"
#include "text/ascii.h"

namespace pk::dos {

using namespace interpreter_detail;

namespace {

// std::getline that keeps at most kLongestLine + 1 bytes of a line and reads
// past the rest, so that a line without end cannot fill the memory.
bool read_bounded_line(std::istream& input, std::string& line) {
  line.clear();
  bool any = false;
  for (char c; input.get(c);) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= kLongestLine) line.push_back(c);
  }
  return any;
}

}  // namespace

std::string Interpreter::prompt() const { return dos_.current_directory() + ">"; }

void Interpreter::run_prompt(std::istream& input, bool show_prompt) {
  bool after_command = false;
  while (!exit_requested_) {
    // ECHO OFF hides the prompt, as on DOS.
    const bool prompting = show_prompt && echo_;
    if (prompting) console_.write((after_command ? std::string(kLineEnd) : std::string()) + prompt());
    std::string line;
    process::take_interrupt_key();  // one pressed while a program ran is that program's
    if (!read_bounded_line(input, line)) {
      if (process::take_interrupt_key()) {
        // Ctrl-C: the line typed so far is cancelled and a new prompt follows.
        input.clear();
        if (&input == &std::cin) std::clearerr(stdin);
        console_.write(kLineEnd);
        after_command = false;
        continue;
      }
      if (prompting) console_.write(kLineEnd);
      process::throw_if_terminated();
      return;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string cp437 = text::utf8_to_cp437_lenient(line);
    if (input_echo_ && prompting) console_.write(cp437 + std::string(kLineEnd));
    after_command = !text::trim(cp437).empty();
    execute(cp437);
  }
}

}  // namespace pk::dos
