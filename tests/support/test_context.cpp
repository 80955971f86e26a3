#include "support/test_context.h"

namespace pk::test {

TestContext::TestContext(bool with_drive_d) {
  std::string dosdrives = "C=" + c_root.str();
  if (with_drive_d) dosdrives += ";D=" + d_root.str();
  dos = std::make_unique<dos::Dos>(dos::DriveTable::parse(dosdrives));
  dos->change_drive('C');
  dos->change_directory("C:\\");
  shell = std::make_unique<shell::Shell>(*dos, screen);
  trap = std::make_unique<frame::ErrorTrap>(screen, values.current_drive, values.drive_ok);
  ctx = std::make_unique<Context>(Context{screen, *dos, *shell, *trap});
}

std::filesystem::path TestContext::host(char drive, const std::string& relative) const {
  const auto& root = drive == 'D' ? d_root.path() : c_root.path();
  return relative.empty() ? root : root / relative;
}

}  // namespace pk::test
