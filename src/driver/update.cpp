#include "driver/update.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "text/cp437.h"
#include "dos/error.h"
#include "shell/file_lock.h"
#include "process/signals.h"
#include "driver/create_update.h"
#include "driver/driver.h"
#include "driver/program.h"
#include "generate/listing_rules.h"
#include "settings/settings.h"
#include "shell/command_lines.h"
#include "process/write_all.h"

namespace pk::driver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSettingsFile = "PATHKITE.SET";
constexpr const char* kListing = shell::kListingName;
constexpr const char* kRunSetup = "run pathkite in this directory and choose Setup/Configuration";
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

// A failure that the update names in one line and ends with.
struct UpdateFailure {
  std::string line;
};

std::string utf8(std::string_view cp437) { return text::cp437_to_utf8(cp437); }

// 1234567 as "1,234,567".
std::string grouped(long n) {
  std::string digits = std::to_string(n);
  for (auto i = static_cast<long>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

std::string directories_text(long n) {
  return grouped(n) + (n == 1 ? " directory" : " directories");
}

std::string seconds_since(Clock::time_point start) {
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f s", seconds);
  return text.data();
}

// Standard error: a line for each failure, always; on a terminal also the
// progress line, redrawn in place, which a failure's line pushes down.
// Both threads of the update write here.
class ErrorOutput {
 public:
  void line(const std::string& text) {
    const std::lock_guard lock(mutex_);
    std::string out = shown_ ? "\r\x1b[K" : "";
    out += "pathkite: " + text + "\n";
    if (shown_) out += progress_;
    put(out);
  }
  void progress(const std::string& text) {
    const std::lock_guard lock(mutex_);
    progress_ = "\r" + text + "\x1b[K";
    shown_ = true;
    put(progress_);
  }
  // The progress line becomes a finished line.
  void last_progress(const std::string& text) {
    progress(text);
    const std::lock_guard lock(mutex_);
    put("\n");
    shown_ = false;
  }
  void clear_progress() {
    const std::lock_guard lock(mutex_);
    if (shown_) put("\r\x1b[K");
    shown_ = false;
  }

 private:
  static void put(std::string_view bytes) { process::write_all(STDERR_FILENO, bytes); }

  std::mutex mutex_;
  std::string progress_;
  bool shown_ = false;
};

// Counts the directory items of the listing as the scanners append to it,
// line by line by the listing rules, reading only what was added since the
// last look.
class ListingCounter {
 public:
  // Its buffers are made here, once: the thread that follows the listing
  // allocates nothing while the main thread writes.
  explicit ListingCounter(shell::Scanner variant) : variant_(variant) {
    partial_.reserve(kLongestLine);
  }
  ~ListingCounter() { close_file(); }
  ListingCounter(const ListingCounter&) = delete;
  ListingCounter& operator=(const ListingCounter&) = delete;

  void follow(const std::string& host) {
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (fd_ < 0 || host != host_ || info.st_ino != inode_ || info.st_dev != device_) {
      close_file();
      fd_ = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (fd_ < 0) return;
      host_ = host;
      inode_ = info.st_ino;
      device_ = info.st_dev;
      partial_.clear();
      count_ = 0;
    }
    for (;;) {
      const ssize_t got = ::read(fd_, chunk_.data(), chunk_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      take(std::string_view(chunk_.data(), static_cast<std::size_t>(got)));
    }
  }
  long count() const { return count_; }

 private:
  // The longest line looked at; the rest of a longer one is passed over.
  static constexpr std::size_t kLongestLine = 8192;

  void take(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end);
      if (partial_.size() < kLongestLine)
        partial_.append(piece.substr(0, kLongestLine - partial_.size()));
      if (end == std::string_view::npos) return;
      take_line(partial_);
      partial_.clear();
      bytes.remove_prefix(end + 1);
    }
  }
  void take_line(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return;
    line.remove_prefix(first);
    line = line.substr(0, line.find_last_not_of(" \r") + 1);
    if (generate::directory_path(variant_, line)) ++count_;
  }
  void close_file() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  shell::Scanner variant_;
  int fd_ = -1;
  std::string host_;
  ino_t inode_ = 0;
  dev_t device_ = 0;
  std::string partial_;
  std::vector<char> chunk_ = std::vector<char>(16 * 1024);
  long count_ = 0;
};

// On a terminal: the drive being scanned and the directories that the
// listing holds so far, redrawn a few times a second by a thread of its
// own while the main thread waits for the scanner.
class ScanProgress {
 public:
  ScanProgress(ErrorOutput& out, shell::Scanner variant) : out_(out), counter_(variant) {
    // The few texts of the progress line need no heap of their own for the
    // thread: one is shared, and the update needs no more memory than the
    // menu's run.
    ::mallopt(M_ARENA_MAX, 1);
    const process::TerminationSignalsBlocked blocked;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }
  ~ScanProgress() {
    thread_.request_stop();
    thread_.join();
  }
  ScanProgress(const ScanProgress&) = delete;
  ScanProgress& operator=(const ScanProgress&) = delete;

  // From the main thread, whenever the screen is presented (before every
  // command): the drive of the scan and the host name of the listing.
  void note(const std::string& drive, std::string listing_host) {
    const std::lock_guard lock(mutex_);
    drive_ = drive;
    listing_host_ = std::move(listing_host);
  }

 private:
  void run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait_for(lock, stop, kRedrawInterval, [] { return false; });
      if (stop.stop_requested()) return;
      if (drive_.empty()) continue;
      const std::string drive = drive_;
      const std::string host = listing_host_;
      lock.unlock();
      counter_.follow(host);
      out_.progress("pathkite: scanning drive " + drive + "  " +
                    directories_text(counter_.count()));
      lock.lock();
    }
  }

  ErrorOutput& out_;
  ListingCounter counter_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::string drive_;
  std::string listing_host_;
  std::jthread thread_;
};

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

std::string what_to_do(int number) {
  switch (number) {
    case dos::err::kDiskFull:
      return "free some disk space and run pathkite --update again";
    case dos::err::kPermissionDenied:
      return "check that this directory and GO.BAT may be written";
    default:
      return "run pathkite and choose Create/Update to see it on the screen";
  }
}

std::string failure_line(const dos::DosError& error) {
  std::string line = dos::error_message(error.number());
  if (!error.operation().empty()) line += " while " + error.operation();
  if (!error.path().empty()) line += " " + utf8(error.path());
  return line + ": " + what_to_do(error.number());
}

// What the trap meets: a drive that does not answer is named at once; the
// error that ends the program is kept for its one line.
class UpdateReport : public frame::TrapObserver {
 public:
  UpdateReport(ErrorOutput& out, const SharedValues& v) : out_(out), v_(v) {}

  void drive_unreachable(const std::string& drive, const dos::DosError& error) override {
    // To the all-drives scan a letter that the table lacks is no drive.
    if (v_.drive_list == "*" && error.number() == dos::err::kPathNotFound) return;
    if (error.number() == dos::err::kDeviceTimeout) {
      out_.line("drive " + drive + " does not answer: passed over");
      return;
    }
    out_.line("drive " + drive + " could not be reached (" + dos::error_message(error.number()) +
              "): passed over");
  }
  void program_ending(const dos::DosError& error) override { ending_ = error; }

  std::string ending_line() const {
    return ending_ ? failure_line(*ending_) : "Create/Update ended early: " + what_to_do(0);
  }

 private:
  ErrorOutput& out_;
  const SharedValues& v_;
  std::optional<dos::DosError> ending_;
};

shell::Scanner scanner_of(const SharedValues& v) {
  return v.scanner_choice == "CHKDSK" ? shell::Scanner::CHKDSK : shell::Scanner::LD;
}

void require_settings_file(const dos::Dos& dos, const std::string& dir) {
  if (!dos.file_exists(shell::full_name(dir, kSettingsFile)))
    throw UpdateFailure{"no " + std::string(kSettingsFile) + " in " + utf8(dir) + ": " + kRunSetup};
}

void load_checked_settings(Headless& h) {
  SharedValues& v = h.v;
  require_settings_file(h.dos, v.start_dir);
  settings::load_settings(h.ctx, v.start_dir, v.scanner_choice, v.scanner_path, v.drive_list);
  if (!settings::settings_valid(v.scanner_choice, v.scanner_path, v.drive_list))
    throw UpdateFailure{std::string(kSettingsFile) + " in " + utf8(v.start_dir) +
                        " is damaged or incomplete: " + kRunSetup};
}

// The listing of a run that did not end well; under the update lock, so it
// is this run's own.
void remove_listing(dos::Dos& dos, const std::string& start_dir) {
  try {
    const std::string listing = shell::full_name(start_dir, kListing);
    if (dos.exists(listing)) dos.remove_file(listing);
  } catch (const dos::DosError&) {
  }
}

// The generator, and nothing of its listing left when it fails. Its
// pre-check returns without a scan when the scanner is not at its path.
generate::WrittenGoBat generate_go_bat(Headless& h) {
  std::optional<generate::WrittenGoBat> written;
  try {
    written = run_generator(h.ctx, h.v);
  } catch (...) {
    remove_listing(h.dos, h.v.start_dir);
    throw;
  }
  if (!written)
    throw UpdateFailure{std::string(shell::scanner_file(scanner_of(h.v))) + " is not in " +
                        utf8(h.v.scanner_path) + ", the scanner path of " + kSettingsFile + ": " +
                        kRunSetup};
  return *written;
}

// What the run left undone beside a GO.BAT that it wrote, a line each.
void tell_what_was_left(ErrorOutput& out, const generate::WrittenGoBat& written) {
  if (const long n = written.too_long) {
    out.line(directories_text(n) + " passed over: " + (n == 1 ? "its path is" : "their paths are") +
             " too long for a line of GO.BAT");
  }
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
void warn_when_others_may_write(const Headless& h, ErrorOutput& out) {
  struct stat info {};
  if (::stat(h.dos.current_host_directory().c_str(), &info) != 0) return;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return;
  out.line("warning: the start-up directory " + utf8(h.dos.current_directory()) +
           " may be written by its group or by others, who can then rewrite GO.BAT: make it writable by "
           "its owner only (chmod go-w)");
}

void update(Headless& h, ErrorOutput& out, bool show_progress, Clock::time_point start) {
  // Taken first, so that a second update ends before it does anything;
  // the start-up capture and the settings probe below take the scratch
  // lock beside it, which a menu's start takes too.
  const std::string here = h.dos.current_directory();
  // No lock file of ours where there is nothing to update.
  require_settings_file(h.dos, here);
  const auto lock = take_update_lock(h.dos, here);
  if (!lock)
    throw UpdateFailure{"another Create/Update of GO.BAT is running in " + utf8(here) +
                        ": try again when it has finished"};
  warn_when_others_may_write(h, out);
  h.program.take_start_dir();
  load_checked_settings(h);

  generate::WrittenGoBat written;
  if (show_progress) {
    ScanProgress progress(out, scanner_of(h.v));
    const PresentHook hook(h.device, [&] {
      if (h.v.current_drive.empty()) return;
      // The progress never fails the work: a listing it cannot name is not followed.
      try {
        progress.note(utf8(h.v.current_drive),
                      h.dos.host_path(shell::full_name(h.v.start_dir, kListing)));
      } catch (const dos::DosError&) {
      }
    });
    written = generate_go_bat(h);
  } else {
    written = generate_go_bat(h);
  }
  tell_what_was_left(out, written);
  if (show_progress) out.last_progress(written_line(written.directories, start));
}

}  // namespace

int run_update(dos::DosStart dos_start, bool quiet) {
  const Clock::time_point start = Clock::now();
  process::install_termination_handlers();
  const bool show_progress = !quiet && ::isatty(STDERR_FILENO);
  ErrorOutput out;
  Headless h(std::move(dos_start));
  UpdateReport report(out, h.v);
  h.trap.set_observer(&report);
  std::string failure;
  int status = 1;
  try {
    update(h, out, show_progress, start);
    status = 0;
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
