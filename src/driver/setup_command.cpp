/*
 * Writes the settings without the dialogue. The scanner's file is looked for on the host, its
 * directory is turned into a DOS path through the drive table, and that path must pass the same
 * verification as setup's before anything is saved. A step that cannot go on throws, and run_setup
 * turns what it catches into one line on standard error or a signal's exit status.
 */
#include "driver/setup_command.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "dos/error.h"
#include "driver/program.h"
#include "process/own_program.h"
#include "process/signals.h"
#include "settings/scanner_path.h"
#include "settings/settings.h"
#include "shell/command_lines.h"
#include "text/ascii.h"
#include "text/cp437.h"

namespace pk::driver {

namespace {

namespace fs = std::filesystem;

struct SetupFailure {
  std::string line;
};

// The host directories where this program's scanners may lie, in the
// order looked at: an install's lib/pathkite, then the build's own folder.
std::vector<fs::path> scanner_places() {
  std::error_code failure;
  const fs::path program = process::own_program(failure);
  if (failure) throw SetupFailure{"cannot tell where pathkite itself lies: " + failure.message()};
  const fs::path beside = program.parent_path();
  // With the program at /usr/bin/pathkite this gives /usr/lib/pathkite, then /usr/bin. The failure
  // text in scanner_directory indexes both entries, so the list must keep at least two.
  return {(beside / "../lib/pathkite").lexically_normal(), beside};
}

fs::path scanner_directory(shell::Scanner variant) {
  const std::string file(shell::scanner_file(variant));
  const std::vector<fs::path> places = scanner_places();
  for (const fs::path& place : places) {
    if (process::is_program_file(place / file)) return place;
  }
  throw SetupFailure{file + " is neither in " + places[0].string() + " nor in " + places[1].string() +
                     ": install pathkite, or build it, with its scanners"};
}

// The scanner path as the dialogue keeps what is typed: the DOS path in
// upper case.
std::string scanner_dos_path(const dos::Dos& dos, const fs::path& host_dir) {
  const dos::HostNaming naming = dos::name_host_path(dos.drives(), host_dir.string());
  // A host directory that no drive of the table reaches cannot be written into the settings, so
  // this ends the run with the reason.
  if (!naming.dos_path)
    throw SetupFailure{"the scanners' directory " + host_dir.string() + " has no DOS path (" + naming.why_not +
                       "): make it a drive of its own in DOSDRIVES"};
  return text::ascii_upper(*naming.dos_path);
}

// Saving comes last: a scanner that is missing, unnamed or unverified throws before save_settings
// is reached.
void verify_and_save(Program& p, settings::SetupAnswer answer, const std::string& drives) {
  SharedValues& v = p.values;
  v.drive_list = drives;
  const auto variant = settings::scanner_of(answer);
  v.scanner_path = scanner_dos_path(p.dos, scanner_directory(variant));
  // Starts as NotFound, so only a verification that sets Found lets the save go ahead.
  settings::VerificationFlag flag = settings::VerificationFlag::NotFound;
  settings::verify_scanner_path(p.ctx, v.start_dir, v.scanner_path, answer, flag);
  if (flag != settings::VerificationFlag::Found)
    throw SetupFailure{std::string(shell::scanner_file(variant)) + " could not be verified at " +
                       text::cp437_to_utf8(v.scanner_path) + ": nothing was saved"};
  settings::save_settings(p.ctx, v.start_dir, v.scanner_choice, v.scanner_path, v.drive_list, answer);
}

}  // namespace

int run_setup(dos::DosStart dos_start, const std::string& scanner, const std::string& drives) {
  process::install_termination_handlers();
  HeadlessDevice device;
  Program program(device, std::move(dos_start));
  std::string failure;
  try {
    program.take_start_dir();
    // Only the exact word CHKDSK picks that scanner; any other text means LD.
    verify_and_save(program, scanner == "CHKDSK" ? settings::SetupAnswer::CHKDSK : settings::SetupAnswer::LD, drives);
    return 0;
  } catch (const SetupFailure& setup_failure) {
    failure = setup_failure.line;
  } catch (const dos::DosError& error) {
    failure = "PATHKITE.SET could not be written: " + dos::error_message(error.number());
  } catch (const frame::ProgramEnd&) {
    failure = "PATHKITE.SET could not be written: run pathkite and choose Setup/Configuration to see why";
  } catch (const process::Interrupted& interrupted) {
    // Returns at once, without a line on standard error: SIGINT, number 2, gives 130.
    return 128 + interrupted.signal;
  }
  std::fprintf(stderr, "pathkite: %s\n", failure.c_str());
  return 1;
}

}  // namespace pk::driver
