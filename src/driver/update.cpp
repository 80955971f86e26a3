#include "driver/update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "text/cp437.h"
#include "text/numbers.h"
#include "text/shown.h"
#include "dos/error.h"
#include "process/signals.h"
#include "driver/create_update.h"
#include "driver/driver.h"
#include "driver/program.h"
#include "driver/scan_progress.h"
#include "driver/update_output.h"
#include "driver/update_report.h"
#include "generate/generate.h"
#include "gobat/program_files.h"
#include "settings/settings.h"
#include "shell/command_lines.h"

namespace pk::driver {

namespace {

using Clock = std::chrono::steady_clock;

const std::string kSettingsFile(gobat::kSettingsName);
constexpr const char* kRunSetup = "run pathkite in this directory and choose Setup/Configuration";
// The exit status of a run that wrote GO.BAT without a drive of its list.
constexpr int kWrittenWithoutADrive = 3;

// A failure that the update names in one line and ends with.
struct UpdateFailure {
  std::string line;
};

std::string utf8(std::string_view cp437) { return text::cp437_to_utf8(cp437); }

std::string seconds_since(Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f s", seconds);
  return text.data();
}

// Tells the device's presentations to a function for as long as it lives.
class PresentHook {
 public:
  PresentHook(HeadlessDevice& device, std::function<void()> hook) : device_(device) {
    device_.on_present = std::move(hook);
  }
  ~PresentHook() { device_.on_present = nullptr; }
  PresentHook(const PresentHook&) = delete;
  PresentHook& operator=(const PresentHook&) = delete;

 private:
  HeadlessDevice& device_;
};

// The program as the main menu has it, on the headless screen.
struct Headless {
  explicit Headless(dos::DosStart start) : program(device, std::move(start)) {}

  HeadlessDevice device;
  Program program;
  dos::Dos& dos = program.dos;
  SharedValues& v = program.values;
  frame::ErrorTrap& trap = program.trap;
  Context& ctx = program.ctx;
};

void require_settings_file(const dos::Dos& dos, const gobat::StartDirectory& dir) {
  if (!dos.file_exists(dir.settings()))
    throw UpdateFailure{"no " + kSettingsFile + " in " + utf8(dir.path()) + ": " + kRunSetup};
}

UpdateFailure settings_incomplete(const SharedValues& v) {
  return {kSettingsFile + " in " + utf8(v.start_dir.path()) + " is damaged or incomplete: " + kRunSetup};
}

void load_checked_settings(Headless& h) {
  SharedValues& v = h.v;
  require_settings_file(h.dos, v.start_dir);
  settings::load_settings(h.ctx, v.start_dir, v.scanner_choice, v.scanner_path, v.drive_list);
  if (!settings::settings_valid(v.scanner_choice, v.scanner_path, v.drive_list)) throw settings_incomplete(v);
}

// The generator, and nothing of its listing left when it fails (the update
// lock keeps it this run's own); a run that its pre-check stopped ends in
// the line that says why.
generate::WrittenGoBat generate_go_bat(Headless& h, std::optional<std::string>& not_noted) {
  generate::CreateOutcome outcome;
  try {
    outcome = run_generator(h.ctx, h.v, {}, &not_noted);
  } catch (...) {
    generate::remove_listing(h.dos, h.v.start_dir);
    throw;
  }
  using Result = generate::CreateOutcome::Result;
  if (outcome.result == Result::SetupIncomplete) throw settings_incomplete(h.v);
  if (outcome.result == Result::ScannerPathNoAnswer)
    throw UpdateFailure{"the scanner path " + utf8(h.v.scanner_path) + " of " + kSettingsFile +
                        " does not answer (a drive whose server or disk has gone): try again when it does"};
  if (outcome.result == Result::ScannerNotFound) {
    const std::string scanner(shell::scanner_file(shell::scanner_named(h.v.scanner_choice)));
    throw UpdateFailure{scanner + " is not in " + utf8(h.v.scanner_path) + ", the scanner path of " + kSettingsFile +
                        ": " + kRunSetup};
  }
  return outcome.written;
}

constexpr const char* kWhyNotCarried =
    "(a character outside code page 437 or a control character, a blank at the end, a label of GO.BAT's own)";

// The one line of what was passed over, or nothing: directories whose paths
// are too long for GO.BAT, and names that the scanners left out.
std::string passed_over_line(const generate::WrittenGoBat& written) {
  const auto too_long = static_cast<std::uint64_t>(written.too_long);
  const auto names = static_cast<std::uint64_t>(written.names_passed_over);
  if (names == 0 && too_long == 0) return {};
  const std::string names_text = text::counted(names, "name", "names");
  if (names == 0)
    return text::counted(too_long, "directory", "directories") + " passed over: " +
           std::string(text::noun(too_long, "its path is", "their paths are")) + " too long for a line of GO.BAT";
  if (too_long == 0)
    return names_text + " passed over: DOS cannot carry " + std::string(text::noun(names, "it ", "them ")) +
           kWhyNotCarried;
  return text::with_thousands(names + too_long) + " passed over: " +
         text::counted(too_long, "directory", "directories") + " whose " +
         std::string(text::noun(too_long, "path is", "paths are")) + " too long for a line of GO.BAT, and " +
         names_text + " that DOS cannot carry " + kWhyNotCarried;
}

// What the run left undone beside a GO.BAT that it wrote, a line each.
void tell_what_was_left(UpdateOutput& out, const generate::WrittenGoBat& written) {
  if (const std::string line = passed_over_line(written); !line.empty()) out.line(line);
  if (const auto& failure = written.record_failure) {
    std::string line = "the drive record " + utf8(failure->path()) + " could not be written (" +
                       dos::error_message(failure->number()) + ")";
    out.line(line + "; the go command follows the drives in force until the next Create/Update");
  }
}

std::string written_line(long directories, Clock::time_point start) {
  return "pathkite: GO.BAT written: " + directories_text(directories) + " in " + seconds_since(start);
}

// Whoever may write the start-up directory may rewrite GO.BAT, which the
// shells' go command and GO follow: a directory that its group or others
// may write is named in one line, and the run goes on.
void warn_when_others_may_write(const Headless& h, UpdateOutput& out) {
  struct stat info {};
  const std::string host = h.dos.current_host_directory();
  if (::stat(host.c_str(), &info) != 0) return;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
  out.line("warning: the start-up directory " + utf8(h.dos.current_directory()) + " (" + host + ")" +
           " may be written by its group or by others, who can then rewrite GO.BAT: make it writable by "
           "its owner only (chmod go-w)");
}

void update(Headless& h, UpdateOutput& out, bool show_progress, Clock::time_point start) {
  // Taken first, so that a second update ends before it does anything;
  // the start-up capture and the settings probe below take the scratch
  // lock beside it, which a menu's start takes too.
  const gobat::StartDirectory here(h.dos.current_directory());
  // No lock file of ours where there is nothing to update.
  require_settings_file(h.dos, here);
  const auto lock = take_update_lock(h.dos, here);
  if (!lock)
    throw UpdateFailure{"another Create/Update of GO.BAT is running in " + utf8(here.path()) +
                        ": try again when it has finished"};
  warn_when_others_may_write(h, out);
  h.program.take_start_dir();
  load_checked_settings(h);

  generate::WrittenGoBat written;
  std::optional<std::string> not_noted;
  if (show_progress) {
    ScanProgress progress(out, shell::scanner_named(h.v.scanner_choice));
    const PresentHook hook(h.device, [&] {
      if (h.v.current_drive.empty()) return;
      // The progress never fails the work: a listing it cannot name is not followed.
      try {
        progress.note(utf8(h.v.current_drive),
                      h.dos.host_path(h.v.start_dir.listing_as_scanned()));
      } catch (const dos::DosError&) {
      }
    });
    written = generate_go_bat(h, not_noted);
  } else {
    written = generate_go_bat(h, not_noted);
  }
  tell_what_was_left(out, written);
  if (not_noted) {
    out.line("this directory could not be noted as that of the most recent GO.BAT (" + *not_noted +
             "): the go command finds it with --init SHELL --dir " + text::shown(h.dos.current_host_directory()));
  }
  if (show_progress) out.last_progress(written_line(written.directories, start));
}

}  // namespace

int run_update(dos::DosStart dos_start, bool quiet) {
  const Clock::time_point start = Clock::now();
  process::install_termination_handlers();
  const bool show_progress = !quiet && ::isatty(STDERR_FILENO);
  UpdateOutput out;
  Headless h(std::move(dos_start));
  UpdateReport report(out, h.v);
  h.trap.set_observer(&report);
  std::string failure;
  int status = 1;
  try {
    update(h, out, show_progress, start);
    status = report.passed_over_drives() ? kWrittenWithoutADrive : 0;
  } catch (const UpdateFailure& update_failure) {
    failure = update_failure.line;
  } catch (const frame::ProgramEnd&) {
    failure = report.ending_line();
  } catch (const dos::DosError& error) {
    failure = failure_line(error);
  } catch (const process::Interrupted& interrupted) {
    status = 128 + interrupted.signal;
  }
  out.clear_progress();
  if (!failure.empty()) out.line(failure);
  return status;
}

}  // namespace pk::driver
