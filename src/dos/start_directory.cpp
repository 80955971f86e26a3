#include "dos/start_directory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dos/paths.h"
#include "text/cp437.h"
#include "text/shown.h"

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

// A DOSDRIVES value with one more drive, for the given directory, when it can
// be written as one; empty when it cannot.
std::string drive_entry_example(const DriveTable& drives, std::string_view host_dir) {
  const std::string dosdrives = drives.to_dosdrives();
  const bool plain = text::shown(host_dir) == host_dir && host_dir.find_first_of("';") == std::string_view::npos &&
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
  std::string said = "cannot work in the directory it was started from, " + text::shown(host_dir) + ": " + why + ".\n";
  said += "Start it from a directory that DOS can name, or make this directory a drive of its own with a "
          "DOSDRIVES entry";
  const std::string example = drive_entry_example(drives, host_dir);
  said += example.empty() ? "." : ", for example " + example + ".";
  return said;
}

std::string one_line(std::string refusal) {
  std::replace(refusal.begin(), refusal.end(), '\n', ' ');
  return refusal;
}

}  // namespace pk::dos
