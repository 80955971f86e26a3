#include "support/test_context.h"

namespace pk::test {

namespace {

dos::DosStart start_at_c_root(const TempDir& c_root, const TempDir& d_root, bool with_drive_d) {
  std::string table = "C=" + c_root.str();
  if (with_drive_d) table += ";D=" + d_root.str();
  return {dos::DriveTable::parse(table), c_root.str(), {}};
}

}  // namespace

TestContext::TestContext(bool with_drive_d) : program(device, start_at_c_root(c_root, d_root, with_drive_d)) {}

std::filesystem::path TestContext::host(char drive, const std::string& relative) const {
  const auto& root = drive == 'D' ? d_root.path() : c_root.path();
  return relative.empty() ? root : root / relative;
}

}  // namespace pk::test
