#pragma once
// pathkite --setup: PATHKITE.SET in the current directory as the setup
// dialogue writes it, with the scanner path found rather than typed.

#include <string>

#include "dos/dos.h"

namespace pk::driver {

// Finds the scanner's directory (the scanners installed beside the program,
// in ../lib/pathkite, else those of its build, beside it), names it by its
// DOS path through the drive table, verifies it as setup does and saves
// the three settings. The exit status: 0 when saved, 1 with one line on
// standard error when no scanner was found, named or verified, or the file
// could not be written.
int run_setup(dos::DosStart dos_start, const std::string& scanner, const std::string& drives);

}  // namespace pk::driver
