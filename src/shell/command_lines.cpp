#include "shell/command_lines.h"

namespace pk::shell {

std::string_view scanner_file(Scanner scanner) {
  return scanner == Scanner::LD ? "LD.EXE" : "CHKDSK.EXE";
}

std::string quote_path(std::string_view path) {
  // A blank would split the word, and a redirection or pipe character would
  // change what the line does.
  if (path.find_first_of(" <>|") == std::string_view::npos) return std::string(path);
  return "\"" + std::string(path) + "\"";
}

std::string full_name(std::string_view dir, std::string_view name) {
  std::string name_in_full(dir);
  name_in_full += '\\';
  name_in_full += name;
  return name_in_full;
}

std::string capture_dir_line() { return "CD > $$$$$$$$.$$$"; }

std::string settings_probe_line(std::string_view start_dir) {
  return "IF EXIST " + quote_path(full_name(start_dir, "PATHKITE.SET")) + " ECHO Y > --------.---";
}

std::string scanner_probe_line(std::string_view scanner_path, Scanner scanner,
                               std::string_view target) {
  return "IF EXIST " + quote_path(full_name(scanner_path, scanner_file(scanner))) + " ECHO Y > " +
         quote_path(target);
}

std::string erase_listing_line(std::string_view start_dir) {
  const std::string listing = quote_path(full_name(start_dir, "TEMP.FIL"));
  return "IF EXIST " + listing + " ERASE " + listing;
}

std::string scanner_line(std::string_view scanner_path, Scanner scanner,
                         std::string_view start_dir) {
  const std::string program =
      quote_path(full_name(scanner_path, scanner == Scanner::LD ? "LD" : "CHKDSK"));
  return program + (scanner == Scanner::LD ? " >> " : "/v >> ") +
         quote_path(full_name(start_dir, "temp.fil"));
}

std::string drive_line(std::string_view drive_and_dir) {
  return std::string(drive_and_dir.substr(0, 2));
}

std::string cd_line(std::string_view drive_and_dir) {
  return "CD " + quote_path(drive_and_dir.size() > 2 ? drive_and_dir.substr(2) : "");
}

std::string cd_root_line() { return "CD \\"; }

}  // namespace pk::shell
