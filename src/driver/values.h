#pragma once
// The values that live for the whole run; the driver owns them and passes
// them to the other operations by reference.

#include <cstdint>
#include <string>

namespace pk::driver {

struct SharedValues {
  std::string start_dir;       // C:\WORK, or C:\ in a root
  std::string scanner_choice;  // "LD", "CHKDSK", empty, or a damaged text
  std::string scanner_path;    // C:\NU, or "\" when nothing was typed
  std::string drive_list;      // CDF, "*", or empty
  std::int16_t setup_answer = 0;       // 0 none, 1 LD, 2 CHKDSK, 3 keep
  std::int16_t menu_choice = 0;        // 1-5
  std::int16_t verification_flag = 0;  // 0 found, 1 not found
  std::int16_t drive_answer = 0;       // 0 accept, 1 new selections
  std::string current_drive;           // "C:" to "Z:" during a scan
  std::int16_t drive_ok = 0;           // 1 while the scanned drive answers
};

}  // namespace pk::driver
