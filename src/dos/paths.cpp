#include "dos/paths.h"
#include "text/ascii.h"

#include <algorithm>

namespace pk::dos {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Applies the names of a separated text to a list of names. A slash
// separates as a backslash does, so no name ever holds one.
void walk(std::string_view text, std::vector<std::string>& names) {
  while (!text.empty()) {
    const auto at = text.find_first_of("\\/");
    const std::string_view name = text.substr(0, at);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::string DosPath::directory_text() const {
  if (names.empty()) return "\\";
  std::string text;
  for (const std::string& name : names) text += '\\' + name;
  return text;
}

std::string DosPath::text() const { return std::string{drive, ':'} + directory_text(); }

char drive_named(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':' && is_ascii_letter(dos_path[0])) return text::ascii_upper(dos_path[0]);
  return 0;
}

DosPath canonicalise(std::string_view dos_path, char current_drive,
                     const std::function<std::string(char)>& current_directory_of) {
  DosPath path;
  path.drive = text::ascii_upper(current_drive);
  if (const char named = drive_named(dos_path)) {
    path.drive = named;
    dos_path.remove_prefix(2);
  }
  if (dos_path.empty() || !is_separator(dos_path.front())) walk(current_directory_of(path.drive), path.names);
  walk(dos_path, path.names);
  return path;
}

bool dos_names_equal(std::string_view a, std::string_view b) {
  return text::equal_ignoring_ascii_case(a, b);
}

bool carries_whole(std::string_view path) {
  return std::none_of(path.begin(), path.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return c == '"' || code < 0x20 || code == 0x7F;
  });
}

std::string full_name(std::string_view dir, std::string_view name) {
  std::string name_in_full(dir);
  name_in_full += '\\';
  name_in_full += name;
  return name_in_full;
}

}  // namespace pk::dos
