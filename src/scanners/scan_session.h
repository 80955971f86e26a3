#pragma once
// What both scanners do around their walk: find the drive, open its root,
// buffer the output, and report a failure on standard error.

#include <functional>
#include <string_view>

#include "scanners/drive_target.h"
#include "scanners/output.h"

namespace pk::scan {

// Runs list with the current drive, its open root directory and the
// standard output; returns the exit status (0, or 1 after a message on
// standard error when the drive cannot be listed or the output not written).
int run_scan(std::string_view program,
             const std::function<void(const DriveTarget&, int root_fd, Output&)>& list);

}  // namespace pk::scan
