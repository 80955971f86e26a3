#include "support/test_context.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace pk::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pktest.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void write_host_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_host_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TestContext::TestContext(bool with_drive_d) {
  std::string spec = "C=" + c_root.str();
  if (with_drive_d) spec += ";D=" + d_root.str();
  dos = std::make_unique<dos::Dos>(dos::DriveTable::parse(spec));
  dos->change_drive('C');
  dos->change_directory("C:\\");
  shell = std::make_unique<shell::Shell>(*dos, screen);
  trap = std::make_unique<driver::ErrorTrap>(screen, values.current_drive, values.drive_ok);
  ctx = std::make_unique<Context>(Context{screen, *dos, *shell, *trap});
}

std::filesystem::path TestContext::host(char drive, const std::string& relative) const {
  const auto& root = drive == 'D' ? d_root.path() : c_root.path();
  return relative.empty() ? root : root / relative;
}

}  // namespace pk::test
