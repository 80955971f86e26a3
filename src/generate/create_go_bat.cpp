// The scanning phase: the pre-check, the generation screen, and one run of
// the scanner on every chosen drive that answers, into TEMP.FIL.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "gobat/drive_record.h"
#include "dos/error.h"
#include "frame/look.h"
#include "gobat/label_index.h"
#include "interpreter/host_program.h"
#include "generate/generate.h"
#include "generate/listing_follower.h"
#include "process/last_resort.h"
#include "screen/colours.h"
#include "text/ascii.h"
#include "gobat/program_files.h"

namespace pk::generate {

namespace {

using namespace screen::colour;

constexpr std::string_view kAllDrives = "*";
constexpr std::string_view kLastDrive = "Z:";

constexpr int kDriveRow = 12;
constexpr int kDriveCol = 53;
constexpr int kCommandOutputCol = 10;

using Result = CreateOutcome::Result;

// What setup lacks, or nothing. The probe runs first, so it runs even when
// setup left a value empty.
std::optional<Result> setup_missing(Context& ctx, shell::Scanner variant, const std::string& drive_list,
                                    const std::string& scanner_path) {
  // A path that no command line can carry (a damaged settings file) names
  // no program.
  const auto line = shell::scanner_probe_line(scanner_path, variant, gobat::kScannerProbeName);
  const std::string scanner = shell::full_name(scanner_path, shell::scanner_file(variant));
  const auto found = line ? ctx.shell.probe_exists_in_time(*line, gobat::kScannerProbeName, scanner)
                          : std::optional<std::string>("N");
  if (drive_list.empty() || scanner_path.empty()) return Result::SetupIncomplete;
  if (!found) return Result::ScannerPathNoAnswer;
  if (*found == "N") return Result::ScannerNotFound;
  return std::nullopt;
}

constexpr screen::PlacedText kSetupError[] = {
    {8, 37, blinking(kYellow), "ERROR!"},
    {12, 16, kBrightWhite, "You must first run the Setup/Configuration Program"},
    {14, 19, kBrightWhite, "to select Drive(s) and the LD or CHKDSK Path"},
    {18, 20, kLightGreen, "Press any key to return to the Main Menu"},
};

void show_setup_error(screen::Screen& screen) {
  frame::draw_panel(screen, kRed, kBlue);
  frame::error_beep(screen);
  screen::put_lines(screen, kRed, kSetupError);
  screen::wait_for_key(screen);
}

// Row 9, centred on the panel; a list too long for the row starts at
// column 1 and is cut at the screen's edge.
void draw_drives_line(screen::Screen& screen, const std::string& drive_list) {
  constexpr std::string_view kLabel = "Drives to Include: ";
  if (drive_list == kAllDrives) {
    screen::put_line(screen, 9, 18, kYellow, kRed, "Drives to Include: All Available from C to Z");
    return;
  }
  const int n = static_cast<int>(std::min<std::size_t>(drive_list.size(), screen::kCols));
  const int col = std::max(1, (62 - n) / 2);
  const auto room = static_cast<std::size_t>(screen::kCols + 1 - col) - kLabel.size();
  screen.set_colour(kYellow, kRed);
  screen.move_cursor(9, col);
  screen.write_text(kLabel);
  screen.write_line(std::string_view(drive_list).substr(0, room));
}

void draw_generation_screen(screen::Screen& screen, const std::string& drive_list) {
  screen::put_line(screen, 7, 28, kBrightWhite, kRed, "CREATE/UPDATE GO.BAT FILE");
  draw_drives_line(screen, drive_list);
}

void show_drive(screen::Screen& screen, const std::string& drive) {
  screen::put_line(screen, kDriveRow, kDriveCol, kLightGreen, kRed, drive);
  // Whatever the commands print begins here.
  screen.move_cursor(kDriveRow, kCommandOutputCol);
}

// The change to the drive's root that tells whether it answers, first in
// a child within the probe limit (Device timeout when it does not answer);
// the current drive is read anew on every run, since the trap may move it on.
void probe_drive(Context& ctx, const std::string& current_drive) {
  ctx.trap.run([&] {
    const std::string root = current_drive + "\\";
    if (!ctx.shell.answers_in_time([&] { ctx.dos.change_directory(root); }))
      throw dos::DosError(dos::err::kDeviceTimeout, "changing to", current_drive);
    ctx.dos.change_directory(root);
  });
}

// The scanner on the current drive. One that stops making progress is
// given up on: what it listed of the drive goes, through a new listing
// that keeps what the drives before it listed (the scanner, should the
// kernel let it go, writes to the old one, which has no name then), and
// the drive is passed over as one that does not answer.
struct ScanArgs {
  shell::Scanner variant;
  const gobat::StartDirectory& start_dir;
  const std::string& drive_list;
  const std::string& scanner_path;
  std::string& current_drive;
  std::int16_t& drive_ok;
  ListingFollower* follower;  // the writer of GO.BAT during the scans, if any
};

// The follower, told where each drive's part begins, takes a dropped part
// back from what it wrote.
void run_scanner(Context& ctx, const ScanArgs& a, const std::string& drive) {
  const std::string listing = a.start_dir.listing();
  const std::uintmax_t kept = ctx.dos.file_size(listing);
  if (a.follower) a.follower->drive_begins(kept);
  try {
    ctx.shell.run_scanner(shell::scanner_line(a.scanner_path, a.variant, a.start_dir));
  } catch (const dos::ProgramStalled&) {
    ctx.dos.cut_back(listing, kept, dos::FileUse::Scratch);
    if (a.follower) a.follower->take_back(kept);
    ctx.trap.pass_over_drive(dos::DosError(dos::err::kDeviceTimeout, "scanning", drive));
  }
}

void scan_drive(Context& ctx, const ScanArgs& a, const std::string& drive) {
  ctx.shell.run_command(shell::drive_line(drive));
  // A drive that went away after its probe leaves the current drive as it
  // was; the scanner would list that other drive a second time.
  if (ctx.dos.current_drive() != text::ascii_upper(drive[0])) return;
  ctx.shell.run_command(shell::cd_root_line());
  run_scanner(ctx, a, drive);
}

// Every letter of the list in its order, repeats included; a drive that
// does not answer is passed over.
void list_scan(Context& ctx, const ScanArgs& a) {
  const std::size_t n = a.drive_list.size();
  for (std::size_t i = 0; i < n; ++i) {
    a.drive_ok = 1;
    a.current_drive = std::string(1, a.drive_list[i]) + ":";
    show_drive(ctx.screen, a.current_drive);
    ctx.trap.arm(frame::TrapEntry::DriveSkip);
    probe_drive(ctx, a.current_drive);
    if (a.drive_ok == 1) scan_drive(ctx, a, a.current_drive);
  }
}

// C: to Z: once each; the trap's drive-advance entry moves past drives
// that do not answer, and the scan ends after Z:.
void all_drives_scan(Context& ctx, const ScanArgs& a) {
  ctx.trap.reset_drive_texts();
  for (;;) {
    a.drive_ok = 1;
    a.current_drive = ctx.trap.next_drive_text();
    show_drive(ctx.screen, a.current_drive);
    ctx.trap.arm(frame::TrapEntry::DriveAdvance);
    probe_drive(ctx, a.current_drive);
    if (a.drive_ok == 0) return;
    scan_drive(ctx, a, a.current_drive);
    if (a.current_drive == kLastDrive) return;
  }
}

// The old listing goes, in every spelling: on this host TEMP.FIL and
// temp.fil can both be there, and the erase command removes only one of
// them, which would leave the other for the scanners to append to.
void erase_old_listings(Context& ctx, const gobat::StartDirectory& start_dir) {
  ctx.shell.run_command(shell::erase_listing_line(start_dir));
  ctx.dos.remove_every_spelling(start_dir.listing());
}

// The listing's host name as the writing after the scans opens it; none
// when the name cannot be taken apart.
std::string listing_host(const dos::Dos& dos, const gobat::StartDirectory& start_dir) {
  try {
    return dos.host_path(start_dir.listing());
  } catch (const dos::DosError&) {
    return {};
  }
}

// The writer of GO.BAT during the scans; none where the new GO.BAT cannot be
// made now (the writing after the scans meets the error where it always has).
std::unique_ptr<ListingFollower> start_follower(Context& ctx, shell::Scanner variant,
                                                const gobat::StartDirectory& start_dir, Writing writing) {
  if (writing == Writing::AfterTheScans) return nullptr;
  try {
    return std::make_unique<ListingFollower>(ctx.dos, variant, start_dir);
  } catch (const dos::DosError&) {
    return nullptr;
  }
}

void scan_drives(Context& ctx, const ScanArgs& a) {
  screen::put_line(ctx.screen, kDriveRow, 27, kLightGreen, kRed, "Currently Scanning Drive: ");
  if (a.drive_list == kAllDrives)
    all_drives_scan(ctx, a);
  else
    list_scan(ctx, a);
  if (a.follower) a.follower->scans_over(listing_host(ctx.dos, a.start_dir));
  ctx.screen.ring_bell();
  screen::put_line(ctx.screen, kDriveRow, 26, kLightGreen, kRed, "  Scan of Drives Completed   ");
}

}  // namespace

// A failure here hides none that is on its way out already.
void remove_listing(dos::Dos& dos, const gobat::StartDirectory& start_dir) {
  try {
    dos.remove_every_spelling(start_dir.listing());
  } catch (const dos::DosError&) {
  }
}

CreateOutcome create_go_bat(Context& ctx, shell::Scanner variant, const gobat::StartDirectory& start_dir,
                            const std::string& drive_list, const std::string& scanner_path,
                            std::string& current_drive, std::int16_t& drive_ok,
                            const std::function<void()>& when_written, Writing writing) {
  if (const auto missing = setup_missing(ctx, variant, drive_list, scanner_path)) {
    show_setup_error(ctx.screen);
    return {*missing, {}};
  }
  draw_generation_screen(ctx.screen, drive_list);
  // The listing is scratch. Once the old listings are erased, any listing is
  // this run's; when the work is then cut short by a signal or by an error
  // that leaves it, the listing goes. A full disk while GO.BAT is written is
  // such an error: the listing goes before the trap shows the disk-space
  // screen, which frees that space. Cut short before the erase, the listing
  // there is not this run's and stays. When the trap ends the program from
  // inside the work (its report for a failed change to a drive's root), the
  // listing stays too. A crash ends the program without unwinding: its last
  // way out removes the listing, noted for as long as it is this run's and
  // the update lock keeps every other run away from it.
  bool listing_is_this_runs = false;
  std::optional<process::ScratchFileNoted> listing_noted;
  try {
    erase_old_listings(ctx, start_dir);
    listing_is_this_runs = true;
    // The name is a literal, so it ends in a NUL.
    listing_noted.emplace(ctx.dos.host_path(start_dir.path()), gobat::kListingNameAsScanned.data());
    const auto follower = start_follower(ctx, variant, start_dir, writing);
    scan_drives(ctx, {variant, start_dir, drive_list, scanner_path, current_drive, drive_ok, follower.get()});
    // The drive record right after GO.BAT is in place, so that a GO.BAT that
    // could not be written (a full disk, a signal) keeps the record of its
    // own scan; a record that cannot be written fails nothing, since GO.BAT
    // is written. Then GO.BAT's label index, before the success screen, so
    // the main menu comes back at once after its key.
    std::optional<dos::DosError> record_failure;
    WrittenGoBat written = write_go_bat(ctx, variant, start_dir, [&] {
      // The listing is gone, and the lock may go next.
      listing_noted.reset();
      record_failure = gobat::renew_drive_record(ctx.dos, start_dir.drive_record());
      if (follower)
        follower->put_index_in_place(ctx.dos, start_dir.go_bat());
      else
        gobat::index_batch_file(ctx.dos, start_dir.go_bat());
      if (when_written) when_written();
    }, follower.get());
    written.record_failure = std::move(record_failure);
    return {Result::Written, std::move(written)};
  } catch (const frame::ProgramEnd&) {
    throw;
  } catch (...) {
    if (listing_is_this_runs) remove_listing(ctx.dos, start_dir);
    throw;
  }
}

}  // namespace pk::generate
