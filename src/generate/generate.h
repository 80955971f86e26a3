#pragma once
// Create/Update GO.BAT: the scan of the drives into TEMP.FIL, and the
// writing of GO.BAT from it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "dos/error.h"
#include "frame/context.h"
#include "shell/command_lines.h"
#include "gobat/program_files.h"

namespace pk::generate {

// What a run that wrote GO.BAT tells beside the file itself.
struct WrittenGoBat {
  long directories = 0;  // the blocks of GO.BAT
  // The directory items passed over because their paths are too long for
  // a line of GO.BAT.
  long too_long = 0;
  // The names that the scanners left out of the listing, by their own
  // count: names that DOS cannot carry (outside code page 437, a blank at
  // the end, ...) and labels of GO.BAT's own.
  long names_passed_over = 0;
  // Why the drive record beside GO.BAT could not be written (any earlier
  // one is gone then); nothing when it was.
  std::optional<dos::DosError> record_failure;
};

// What a Create/Update came to. A run cut short (a signal, or an error that
// the trap does not carry on after) unwinds through create_go_bat instead.
struct CreateOutcome {
  enum class Result {
    Written,          // GO.BAT is in place; `written` tells the rest
    SetupIncomplete,  // setup left the drives or the scanner path empty: no scan ran
    ScannerNotFound,  // the scanner is not at the scanner path: no scan ran
    ScannerPathNoAnswer,  // the scanner path's drive did not answer in time: no scan ran
  };
  Result result = Result::Written;
  WrittenGoBat written;
};

// When GO.BAT is written: during the scans, from the listing as it grows
// (the same bytes, sooner), or after them.
enum class Writing { DuringTheScans, AfterTheScans };

// when_written runs once GO.BAT and its index are complete, before the
// success screen waits for its key. When setup is missing, the setup error
// screen says so and no scan runs; once GO.BAT is in place, the run has
// succeeded whatever else fails.
CreateOutcome create_go_bat(Context& ctx, shell::Scanner variant, const gobat::StartDirectory& start_dir,
                            const std::string& drive_list, const std::string& scanner_path,
                            std::string& current_drive, std::int16_t& drive_ok,
                            const std::function<void()>& when_written = {},
                            Writing writing = Writing::DuringTheScans);
class ListingFollower;

// when_written runs once GO.BAT is complete, before the success screen.
// With a follower (generate/listing_follower.h), GO.BAT is the one that it
// wrote during the scans, where it could; else it is written from the
// listing now.
WrittenGoBat write_go_bat(Context& ctx, shell::Scanner variant, const gobat::StartDirectory& start_dir,
                          const std::function<void()>& when_written = {}, ListingFollower* follower = nullptr);
void return_to_start_dir(Context& ctx, const gobat::StartDirectory& start_dir);
// Removes the listing in every spelling; a failure to is passed over.
void remove_listing(dos::Dos& dos, const gobat::StartDirectory& start_dir);

}  // namespace pk::generate
