#pragma once
// The values that live for the whole run; the driver owns them and passes
// them to the other operations by reference.

#include <cstdint>
#include <string>

#include "drives/drive_screens.h"
#include "settings/scanner_path.h"
#include "settings/setup_answer.h"
#include "gobat/program_files.h"

namespace pk::driver {

struct SharedValues {
  gobat::StartDirectory start_dir;  // C:\WORK, or C:\ in a root
  std::string scanner_choice;  // "LD", "CHKDSK", empty, or a damaged text
  std::string scanner_path;    // C:\NU, or "\" when nothing was typed
  std::string drive_list;      // CDF, "*", or empty
  settings::SetupAnswer setup_answer = settings::SetupAnswer::None;
  std::int16_t menu_choice = 0;  // 1-5
  settings::VerificationFlag verification_flag = settings::VerificationFlag::Found;
  drives::DriveAnswer drive_answer = drives::DriveAnswer::Accept;
  std::string current_drive;     // "C:" to "Z:" during a scan
  std::int16_t drive_ok = 0;     // 1 while the scanned drive answers
};

}  // namespace pk::driver
