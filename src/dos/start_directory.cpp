#include "dos/start_directory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/command_line.h"
#include "text/cp437.h"

namespace pk::dos {

namespace {

// Why DOS cannot name the directory, or empty when it can: the names must be
// DOS names, the command lines must carry the path whole, and a capture of
// CD (which drops the blanks at the end of the line) must read it back as
// it is.
std::string why_not_nameable(const DriveTable& drives, std::string_view host_dir) {
  const HostNaming naming = name_host_path(drives, host_dir);
  if (!naming.dos_path) return naming.why_not;
  const std::string& dos_dir = *naming.dos_path;
  if (dos_dir.find('"') != std::string::npos) return "its name holds a double quote";
  if (!carries_whole(dos_dir)) return "its name holds a control character (a line feed, a carriage return, a Tab)";
  if (dos_dir.back() == ' ') return "its name ends in a blank, which DOS drops";
  return {};
}

// A host path as it can be shown on standard error: bytes that would act on
// the terminal, and any that are not UTF-8 text, as \xNN.
std::string shown(std::string_view host_path) {
  std::string out;
  char code[5];
  for (std::size_t i = 0; i < host_path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(host_path[i]);
    const std::size_t length = text::utf8_sequence_length(host_path.substr(i));
    bool printable = length > 0 && byte >= 0x20 && byte != 0x7F;
    // U+0080 to U+009F are control characters too.
    if (printable && byte == 0xC2 && static_cast<unsigned char>(host_path[i + 1]) < 0xA0) printable = false;
    if (!printable) {
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
      continue;
    }
    out.append(host_path.substr(i, length));
    i += length - 1;
  }
  return out;
}

// A DOSDRIVES value with one more drive, for the given directory, when it can
// be written as one; empty when it cannot.
std::string drive_entry_example(const DriveTable& drives, std::string_view host_dir) {
  const std::string dosdrives = drives.to_dosdrives();
  const bool plain = shown(host_dir) == host_dir && host_dir.find_first_of("';") == std::string_view::npos &&
                     dosdrives.find('\'') == std::string::npos && drives.fits_dosdrives();
  if (!plain) return {};
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (!drives.has(letter)) return "DOSDRIVES='" + dosdrives + ";" + letter + "=" + std::string(host_dir) + "'";
  }
  return {};
}

}  // namespace

std::string start_directory_refusal(const DriveTable& drives, const WorkingDirectory& start) {
  if (start.error != 0) {
    return std::string("cannot work in the directory it was started from: ") + std::strerror(start.error) + ".\n" +
           "Start it again from a directory that exists.";
  }
  return start_directory_refusal(drives, start.path);
}

std::string start_directory_refusal(const DriveTable& drives, std::string_view host_dir) {
  const std::string why = why_not_nameable(drives, host_dir);
  if (why.empty()) return {};
  std::string text = "cannot work in the directory it was started from, " + shown(host_dir) + ": " + why + ".\n";
  text += "Start it from a directory that DOS can name, or make this directory a drive of its own with a "
          "DOSDRIVES entry";
  const std::string example = drive_entry_example(drives, host_dir);
  text += example.empty() ? "." : ", for example " + example + ".";
  return text;
}

std::string one_line(std::string refusal) {
  std::replace(refusal.begin(), refusal.end(), '\n', ' ');
  return refusal;
}

}  // namespace pk::dos
