#pragma once
// The go command's host side: where GO NAME leads, and GO.BAT's syntax
// reminder. The shell function that the user's start-up file defines calls
// these through pathkite's hidden modes and changes the shell's directory
// itself.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drives.h"

namespace pk::jump {

enum class Outcome {
  Found,          // host_dir is where GO NAME leads
  LabelNotFound,  // no block carries the name
  Gone,           // the block's directory (dos_dir) no longer exists
  NoGoBat,        // the directory holds no GO.BAT
  NotABlock,      // the label is followed by no drive and CD lines
  Damaged,        // the drive record cannot be read (detail says why)
};

struct Jump {
  Outcome outcome = Outcome::LabelNotFound;
  std::string host_dir;  // Found; Gone: the host directory that is missing
  std::string dos_dir;   // Found, Gone: "C:\WP51\MEMOS"
  std::string detail;    // Damaged: what is wrong
  // Set when the block's drive stands for another host directory in the
  // table in force than in the one that the last Create/Update recorded:
  // the recorded one is followed. A difference in other drives changes
  // nothing of this jump and is not told.
  bool drive_moved = false;
  char drive = 0;                  // the block's drive letter
  std::string recorded_root;       // drive_moved: its host directory at the scan
  std::string in_force_root;       // drive_moved: now; empty when the table lacks it
  // Set when GO.BAT has no drive record beside it (the last Create/Update
  // could not write one): the table in force is followed.
  bool no_record = false;
};

// Where GO NAME leads: the first block of GO.BAT in home_dir (a host
// directory) that carries the label, as the interpreter finds it, through
// the drive table that the last Create/Update recorded (else the one in
// force). The name is CP437.
Jump find_jump(const std::string& home_dir, std::string_view name, const std::optional<dos::DriveTable>& in_force);

// GO.BAT's syntax reminder (the ECHO lines after its label --------) as
// UTF-8 lines; nothing when GO.BAT or that label is missing.
std::optional<std::vector<std::string>> syntax_reminder(const std::string& home_dir);

// The hidden mode "--jump DIR [-- NAME...]": prints the host directory
// (with a slash at its end, so that no line feed of a name is lost to the
// shell) on out and returns 0, or says what is wrong on err and returns 1.
// Without a name it prints the syntax reminder. The name is the first word,
// as GO takes %1; UTF-8 as typed. in_force is the drive table in force
// (nothing when the environment gives none that parses).
int run_jump(const std::string& home_dir, const std::vector<std::string>& names,
             const std::optional<dos::DriveTable>& in_force, std::ostream& out, std::ostream& err);

}  // namespace pk::jump
