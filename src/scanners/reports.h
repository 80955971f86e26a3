#pragma once
// The texts of the scanners' reports.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/ascii.h"
#include "text/numbers.h"

namespace pk::scan {

// What the CHKDSK status report says.
struct DiskStatus {
  std::uint64_t total_bytes = 0;
  std::uint64_t directories = 0;
  std::uint64_t directory_bytes = 0;
  std::uint64_t files = 0;
  std::uint64_t file_bytes = 0;
  std::uint64_t passed_over = 0;
  std::uint64_t available_bytes = 0;
  std::uint64_t unit_bytes = 0;
  std::uint64_t total_units = 0;
  std::uint64_t available_units = 0;
  std::uint64_t memory_bytes = 0;
  std::uint64_t memory_free_bytes = 0;
};

// The status report as MS-DOS prints it, numbers right-aligned in twelve
// columns with thousands separators; each line ends with CR LF. A line of
// passed-over names follows the user files when there were any.
std::string status_report(const DiskStatus& status);

}  // namespace pk::scan
