#pragma once
// Which drive a scanner lists, from the DOS context that the interpreter
// passes to the programs it starts.

#include <stdexcept>
#include <string>

#include "dos/drives.h"

namespace pk::scan {

class TargetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DriveTarget {
  char letter = 'C';
  std::string host_root;
};

// The current drive is the letter of DOSCD ("D:\" or "C:\WORK"). Without
// DOSCD (a scanner run by hand on the host), it is the drive that holds the
// host's working directory, as the DOS stand-in would find it at start.
// Throws TargetError for a malformed DOSCD or a drive the table lacks.
DriveTarget find_target(const dos::DriveTable& drives, const char* doscd);

// The drive table and the target from the environment: the table that the
// interpreter handed over (DOSDRIVE_C=/ and so on) when there is one, else
// DOSDRIVES when set, otherwise the host's mounted file systems (C: is "/").
// Throws TargetError, also for a malformed DOSDRIVES.
DriveTarget target_from_environment();

}  // namespace pk::scan
