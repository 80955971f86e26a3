#include "jump/home.h"

namespace pk::jump {

namespace {

dos::DriveTable home_table(const std::string& host_dir) {
  dos::DriveTable table;
  table.set('C', host_dir);
  return table;
}

}  // namespace

Home::Home(const std::string& host_dir) : dos_(home_table(host_dir)) {}

std::string Home::file(std::string_view name) const { return "C:\\" + std::string(name); }

}  // namespace pk::jump
