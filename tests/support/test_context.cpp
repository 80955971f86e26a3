/*
 * Builds the drive table from the temporary directories and maps drive letters back to host paths.
 */
#include "support/test_context.h"

namespace pk::test {

namespace {

dos::DosStart start_at_c_root(const TestDrives& drives, bool with_drive_d) {
  std::string table = "C=" + drives.c_root.str();
  if (with_drive_d) table += ";D=" + drives.d_root.str();
  return {dos::DriveTable::parse(table), drives.c_root.str(), {}};
}

}  // namespace

// TestDrives is the first base, so both directories exist before start_at_c_root reads their
// paths.
TestContext::TestContext(bool with_drive_d) : ProgramFixture(start_at_c_root(*this, with_drive_d)) {}

std::filesystem::path TestContext::host(char drive, const std::string& relative) const {
  const auto& root = drive == 'D' ? d_root.path() : c_root.path();
  return relative.empty() ? root : root / relative;
}

}  // namespace pk::test
