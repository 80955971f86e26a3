#pragma once
// What --update says of the failures it meets, a line each: the drives
// that the trap passes over as they come, and the error that ends the run
// with what to do about it.

#include <optional>
#include <string>

#include "dos/error.h"
#include "driver/update_output.h"
#include "driver/values.h"
#include "frame/error_trap.h"

namespace pk::driver {

// The failure, where it happened, and what to do about it.
std::string failure_line(const dos::DosError& error);

// What the trap meets: a drive that does not answer is named at once; the
// error that ends the program is kept for its one line.
class UpdateReport : public frame::TrapObserver {
 public:
  UpdateReport(UpdateOutput& out, const SharedValues& v) : out_(out), v_(v) {}

  void drive_unreachable(const std::string& drive, const dos::DosError& error) override;
  void program_ending(const dos::DosError& error) override { ending_ = error; }

  std::string ending_line() const;
  // A drive of the list was passed over: GO.BAT was written without it.
  bool passed_over_drives() const { return passed_over_drives_; }

 private:
  UpdateOutput& out_;
  const SharedValues& v_;
  std::optional<dos::DosError> ending_;
  bool passed_over_drives_ = false;
};

}  // namespace pk::driver
