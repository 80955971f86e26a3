/*
 * Runs steps that may throw a DosError and turns the failure into one of three outcomes: go on
 * after the step, run it again, or throw ProgramEnd. The armed entry picks the outcome and stays
 * in force until arm() is called again. Drive failures also change the driver's current drive and
 * drive-ok flag, held here by reference, so a scan must look at both after run() returns.
 */
#include "frame/error_trap.h"

#include "frame/look.h"
#include "screen/colours.h"

namespace pk::frame {

namespace {

constexpr int kDriveTexts = 24;  // C: to Z:

bool is_unreachable_drive(const dos::DosError& error) {
  return error.number() == dos::err::kPathNotFound || error.number() == dos::err::kDiskNotReady ||
         error.number() == dos::err::kDeviceTimeout;
}

// Marks the trap at work for as long as it handles one error.
class AtWork {
 public:
  explicit AtWork(bool& flag) : flag_(flag) { flag_ = true; }
  ~AtWork() { flag_ = false; }
  AtWork(const AtWork&) = delete;
  AtWork& operator=(const AtWork&) = delete;

 private:
  bool& flag_;
};

}  // namespace

ErrorTrap::ErrorTrap(screen::Screen& screen, std::string& current_drive, std::int16_t& drive_ok)
    : screen_(screen), current_drive_(current_drive), drive_ok_(drive_ok) {}

// Catches DosError alone, so a ProgramEnd thrown by the handling leaves run(). A step must read
// the current drive anew on each pass, since the trap changes it before a retry.
void ErrorTrap::run(const std::function<void()>& step) {
  for (;;) {
    try {
      step();
      return;
    } catch (const dos::DosError& error) {
      if (handle(error) == Outcome::Continue) return;
    }
  }
}

ErrorTrap::Outcome ErrorTrap::handle(const dos::DosError& error) {
  // A step that fails while an earlier error is still being handled ends the program whatever
  // entry is armed; the report throws, so nothing below runs.
  if (at_work_) {
    tell_ending(error);
    fatal_error_report(screen_, error);
  }
  // The destructor clears the flag also when ProgramEnd unwinds through here.
  AtWork at_work(at_work_);
  switch (armed_) {
    case TrapEntry::EndOfFile:
      if (error.number() == dos::err::kInputPastEnd) return Outcome::Continue;
      break;
    case TrapEntry::DriveSkip:
    case TrapEntry::DriveAdvance:
      return handle_drive_failure(error);
    case TrapEntry::None:
      break;
  }
  tell_ending(error);
  fatal_error_report(screen_, error);
}

void ErrorTrap::tell_ending(const dos::DosError& error) {
  if (observer_) observer_->program_ending(error);
}

ErrorTrap::Outcome ErrorTrap::handle_drive_failure(const dos::DosError& error) {
  // Tested first, because the next test would send a full disk to the plain report instead of its
  // own screen.
  if (error.number() == dos::err::kDiskFull) {
    tell_ending(error);
    draw_panel(screen_, screen::colour::kBlue, screen::colour::kBlue);
    show_disk_space_error(screen_);
  }
  if (!is_unreachable_drive(error)) {
    tell_ending(error);
    fatal_error_report(screen_, error);
  }
  if (observer_) observer_->drive_unreachable(current_drive_, error);
  // Z: has no drive after it, so it is given up as under DriveSkip. Under DriveAdvance a failure
  // on D: makes E: current and repeats the step.
  if (armed_ == TrapEntry::DriveSkip || current_drive_ == "Z:") {
    drive_ok_ = 0;
    return Outcome::Continue;
  }
  try {
    current_drive_ = next_drive_text();
  } catch (const dos::DosError& failure) {
    // Not trapped again: a failure of the trap's own work ends the program.
    tell_ending(failure);
    fatal_error_report(screen_, failure);
  }
  return Outcome::Retry;
}

void ErrorTrap::pass_over_drive(const dos::DosError& error) {
  if (observer_) observer_->drive_unreachable(current_drive_, error);
}

void ErrorTrap::reset_drive_texts() { next_drive_ = 0; }

std::string ErrorTrap::next_drive_text() {
  // The index runs from 0 to 23, 'C' + 23 being 'Z'. The trap and the all-drives scan share it:
  // once the trap has moved on to E:, the scan's next text is F:.
  if (next_drive_ >= kDriveTexts) throw dos::DosError(dos::err::kOutOfData, "reading the drive list", "");
  std::string text(1, static_cast<char>('C' + next_drive_++));
  text += ':';
  return text;
}

void show_disk_space_error(screen::Screen& screen) {
  using namespace screen::colour;
  static constexpr screen::PlacedText kLines[] = {
      {8, 37, blinking(kBrightWhite), "ERROR!"},
      {10, 28, kBrightWhite, "INSUFFICIENT DISK SPACE!"},
      {13, 16, kYellow, "This program requires free disk space to create"},
      {14, 16, kYellow, "the GO.BAT file and certain temporary files that"},
      {15, 16, kYellow, "are used by the program. Please increase free"},
      {16, 16, kYellow, "disk space by approximately 10 Kb and try running"},
      {17, 16, kYellow, "this program again."},
      {20, 26, kLightGreen, "Press any key to exit to DOS"},
  };
  error_beep(screen);
  screen::put_lines(screen, kBlue, kLines);
  screen::wait_for_key(screen);
  screen.clear_screen();
  throw ProgramEnd{0};
}

void fatal_error_report(screen::Screen& screen, const dos::DosError& error) {
  if (screen.cursor_col() != 1) screen.line_break();
  screen.write_line(dos::error_message(error.number()));
  if (!error.operation().empty() || !error.path().empty()) {
    std::string where = "while " + error.operation();
    // The space goes only between an operation and a path, since "while " already ends in one.
    if (!error.path().empty()) where += (error.operation().empty() ? "" : " ") + error.path();
    screen.write_line(where);
  }
  throw ProgramEnd{1};
}

}  // namespace pk::frame
