/*
 * Turns DOS errors into one-line messages: a passed-over drive is written at once and flagged,
 * while the ending error is put into words when ending_line() is called.
 */
#include "driver/update_report.h"

#include "text/cp437.h"

namespace pk::driver {

namespace {

std::string what_to_do(int number) {
  switch (number) {
    case dos::err::kDiskFull:
      return "free some disk space and run pathkite --update again";
    case dos::err::kPermissionDenied:
      return "check that this directory and GO.BAT may be written";
    default:
      return "run pathkite and choose Create/Update to see it on the screen";
  }
}

}  // namespace

// An empty operation or path is left out: "reading the drive list" without a path gives the
// message, " while reading the drive list", then the advice.
std::string failure_line(const dos::DosError& error) {
  std::string line = dos::error_message(error.number());
  if (!error.operation().empty()) line += " while " + error.operation();
  if (!error.path().empty()) line += " " + text::cp437_to_utf8(error.path());
  return line + ": " + what_to_do(error.number());
}

// The early return leaves the flag unset too, so under "*" a letter without a drive does not count
// as passed over.
void UpdateReport::drive_unreachable(const std::string& drive, const dos::DosError& error) {
  // To the all-drives scan a letter that the table lacks is no drive.
  if (v_.drive_list == "*" && error.number() == dos::err::kPathNotFound) return;
  if (error.number() == dos::err::kDeviceTimeout)
    out_.line("drive " + drive + " does not answer: passed over");
  else
    out_.line("drive " + drive + " could not be reached (" + dos::error_message(error.number()) + "): passed over");
  passed_over_drives_ = true;
}

std::string UpdateReport::ending_line() const {
  return ending_ ? failure_line(*ending_) : "Create/Update ended early: " + what_to_do(0);
}

}  // namespace pk::driver
