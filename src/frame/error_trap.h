#pragma once
// The program-wide error trap: the armed entry decides what a failed step
// leads to (carry on after it, run it again, or end the program).

#include <cstdint>
#include <functional>
#include <string>

#include "dos/error.h"
#include "screen/screen.h"

namespace pk::frame {

// Thrown to end the program; main restores the terminal and returns status.
struct ProgramEnd {
  int status;
};

enum class TrapEntry { None, EndOfFile, DriveSkip, DriveAdvance };

// Told what the trap does, for a report other than the screen's.
class TrapObserver {
 public:
  virtual ~TrapObserver() = default;
  // A drive that could not be reached (76 or 71) or did not answer in time
  // (24); the scan goes on without it.
  virtual void drive_unreachable(const std::string& drive, const dos::DosError& error) = 0;
  // The error that ends the program, before its screen is shown.
  virtual void program_ending(const dos::DosError& error) = 0;
};

class ErrorTrap {
 public:
  // The trap writes the current drive and the drive-ok flag of the driver.
  ErrorTrap(screen::Screen& screen, std::string& current_drive, std::int16_t& drive_ok);

  TrapEntry armed() const { return armed_; }
  // Arms the entry that the next failed steps go to.
  void arm(TrapEntry entry) { armed_ = entry; }
  void set_observer(TrapObserver* observer) { observer_ = observer; }

  // Runs one step. A DosError from it goes to the armed entry: the step is
  // abandoned (continue), run again (retry), or the program ends (the
  // insufficient-disk-space screen, or the fatal error report).
  void run(const std::function<void()>& step);

  // The current drive is passed over for the error (one that did not answer
  // in time), as the drive entries pass over one that cannot be reached.
  void pass_over_drive(const dos::DosError& error);

  // The drive-text list "C:" to "Z:" with its one read position.
  void reset_drive_texts();
  // The text at the read position, moving it on; a DosError past "Z:".
  std::string next_drive_text();

 private:
  enum class Outcome { Continue, Retry };
  [[nodiscard]] Outcome handle(const dos::DosError& error);
  Outcome handle_drive_failure(const dos::DosError& error);
  void tell_ending(const dos::DosError& error);

  screen::Screen& screen_;
  std::string& current_drive_;
  std::int16_t& drive_ok_;
  TrapEntry armed_ = TrapEntry::None;
  int next_drive_ = 0;  // index into C..Z
  bool at_work_ = false;
  TrapObserver* observer_ = nullptr;
};

// The insufficient-disk-space screen, on the blue panel; ends the program.
[[noreturn]] void show_disk_space_error(screen::Screen& screen);
// The message of the error on a new line where the cursor stands, and where
// it happened; ends the program with status 1.
[[noreturn]] void fatal_error_report(screen::Screen& screen, const dos::DosError& error);

}  // namespace pk::frame
