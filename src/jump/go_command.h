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
#include "jump/go_blocks.h"
#include "jump/go_order.h"

namespace pk::jump {

enum class Outcome {
  Found,          // host_dir is where GO NAME leads
  LabelNotFound,  // no block carries the name
  Gone,           // the block's directory (dos_dir) no longer exists
  NoGoBat,        // the directory holds no GO.BAT
  Damaged,        // the drive record cannot be read (detail says why)
  NoAnswer,       // the block's drive (dos_dir) did not answer in time
};

struct Jump {
  Outcome outcome = Outcome::LabelNotFound;
  std::string host_dir;  // Found; Gone: the host directory that is missing
  std::string dos_dir;   // Found, Gone: "C:\WP51\MEMOS"; NoAnswer: "C:"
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
  std::size_t place = 0;  // Found: the block's place in go's order, from 1
  std::size_t count = 0;  // the blocks that the name matches
  // Found: the DOS directories of blocks before it that no longer exist.
  std::vector<std::string> passed_over;
};

// What go looks for: the word as typed (CP437), where the shell stands
// (a host directory), and the skip list of go's order.
struct GoQuery {
  std::string word;
  std::optional<std::string> here;
  SkipList skip = SkipList::standard();
};

// Where go WORD leads: the blocks of GO.BAT in home_dir (a host directory)
// whose label and parents the word names, in go's order, through the drive
// table that the last Create/Update recorded (else the one in force). The
// first of them, or the one after the block that the shell stands in;
// blocks whose directories have gone are passed over for the next one.
// Without parents, a drive or a skipped block, the first is the one that
// GO NAME reaches at the DOS prompt.
Jump find_jump(const std::string& home_dir, const GoQuery& query, const std::optional<dos::DriveTable>& in_force);
Jump find_jump(const std::string& home_dir, std::string_view word, const std::optional<dos::DriveTable>& in_force);

// Where one block leads (the chooser's choice), through the same drives.
Jump find_block_jump(const std::string& home_dir, const Block& block, const std::optional<dos::DriveTable>& in_force);

// GO.BAT's syntax reminder (the ECHO lines after its label --------) as
// UTF-8 lines; nothing when GO.BAT or that label is missing.
std::optional<std::vector<std::string>> syntax_reminder(const std::string& home_dir);

// One call of the go function.
struct GoCall {
  std::string home_dir;
  std::vector<std::string> words;  // as typed, UTF-8
  // The drive table in force (nothing when the environment gives none that
  // parses).
  std::optional<dos::DriveTable> in_force;
  std::optional<std::string> here;  // the shell's directory
  std::string command = "go";       // the function's name, for what is said
  SkipList skip = SkipList::standard();
  // Standard input and error are a terminal: a chooser may open.
  bool on_terminal = false;
};

// The hidden mode "--jump DIR [--pwd DIR] [--cmd NAME] [-- WORD...]":
// prints the host directory (with a slash at its end, so that no line feed
// of a name is lost to the shell) on out and returns 0, or says what is
// wrong on err and returns 1 (2 for a usage error). Without a word it
// prints the syntax reminder; -h or --help prints the function's usage.
int run_jump(const GoCall& call, std::ostream& out, std::ostream& err);

}  // namespace pk::jump
