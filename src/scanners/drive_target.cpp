/*
 * Picks the drive to scan in two steps: a letter, from DOSCD or else the host's working directory,
 * then that letter's root in the drive table.
 */
#include "scanners/drive_target.h"

#include <cctype>
#include <cstdlib>

#include "dos/dos.h"
#include "text/ascii.h"

extern char** environ;

namespace pk::scan {

namespace {

char letter_of(const char* doscd) {
  const std::string text(doscd);
  // The size test comes first so that text[1] exists; whatever follows the colon is ignored, so
  // "d:\WORK" yields 'D'.
  if (text.size() < 2 || text[1] != ':' || !std::isalpha(static_cast<unsigned char>(text[0])))
    throw TargetError("DOSCD is not a drive and directory: " + text);
  return text::ascii_upper(text[0]);
}

}  // namespace

DriveTarget find_target(const dos::DriveTable& drives, const char* doscd) {
  const char letter = doscd ? letter_of(doscd) : dos::Dos({drives, dos::process_working_directory().path, {}}).current_drive();
  if (!drives.has(letter)) throw TargetError("Invalid drive specification");
  return DriveTarget{letter, drives.root(letter)};
}

DriveTarget target_from_environment() {
  std::vector<std::string_view> environment;
  for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);
  try {
    const auto handed_over = dos::DriveTable::from_handover(environment);
    return find_target(handed_over ? *handed_over : dos::DriveTable::from_environment(), std::getenv("DOSCD"));
  } catch (const dos::DriveTableError& e) {
    // run_scan catches only TargetError, so a table failure has to become one to end as a message.
    throw TargetError(e.what());
  }
}

}  // namespace pk::scan
