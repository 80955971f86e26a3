#pragma once
// The setup menu's answer: which scanner was chosen, or that the one in
// force is kept. The numbers are the menu's item numbers.

#include <cstdint>
#include <string>

#include "shell/command_lines.h"

namespace pk::settings {

enum class SetupAnswer : std::int16_t {
  None = 0,  // the setup menu has not answered
  LD = 1,
  CHKDSK = 2,
  Keep = 3,
};

// The scanner choice that an answer sets; None and Keep leave it as it is.
inline void apply_setup_answer(SetupAnswer answer, std::string& scanner_choice) {
  if (answer == SetupAnswer::LD) scanner_choice = "LD";
  if (answer == SetupAnswer::CHKDSK) scanner_choice = "CHKDSK";
}

// The scanner that an answer of LD or CHKDSK names.
inline shell::Scanner scanner_of(SetupAnswer answer) {
  return answer == SetupAnswer::CHKDSK ? shell::Scanner::CHKDSK : shell::Scanner::LD;
}

}  // namespace pk::settings
