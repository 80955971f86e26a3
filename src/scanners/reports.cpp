/*
 * Builds the status report as one string, top to bottom, with number_line shaping each line that
 * holds a figure.
 */
#include "scanners/reports.h"

namespace pk::scan {

namespace {

constexpr std::size_t kNumberWidth = 12;

// For 1234567 the column holds three blanks and "1,234,567", 12 characters in all, then one blank
// before the text.
std::string number_line(std::uint64_t n, std::string_view rest) {
  return text::right_aligned(text::with_thousands(n), kNumberWidth) + ' ' + std::string(rest) + "\r\n";
}

}  // namespace

std::string status_report(const DiskStatus& s) {
  std::string report;
  report += number_line(s.total_bytes, "bytes total disk space");
  report += number_line(s.directory_bytes, "bytes in " + text::counted(s.directories, "directory", "directories"));
  report += number_line(s.file_bytes, "bytes in " + text::counted(s.files, "user file", "user files"));
  // noun supplies just the word, as the count already stands in the number column.
  if (s.passed_over)
    report += number_line(s.passed_over, std::string(text::noun(s.passed_over, "name", "names")) + " passed over");
  report += number_line(s.available_bytes, "bytes available on disk");
  report += "\r\n";
  report += number_line(s.unit_bytes, "bytes in each allocation unit");
  report += number_line(s.total_units, "total allocation units on disk");
  report += number_line(s.available_units, "available allocation units on disk");
  report += "\r\n";
  report += number_line(s.memory_bytes, "total bytes memory");
  report += number_line(s.memory_free_bytes, "bytes free");
  return report;
}

}  // namespace pk::scan
