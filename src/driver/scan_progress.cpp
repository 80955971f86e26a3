#include "driver/scan_progress.h"

#include <malloc.h>

#include <chrono>
#include <utility>

#include "process/signals.h"
#include "text/numbers.h"

namespace pk::driver {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

}  // namespace

std::string directories_text(long n) {
  return text::counted(static_cast<std::uint64_t>(n), "directory", "directories");
}

ScanProgress::ScanProgress(UpdateOutput& out, shell::Scanner variant) : out_(out), counter_(variant) {
  // The few texts of the progress line need no heap of their own for the
  // thread: one is shared, and the update needs no more memory than the
  // menu's run.
  ::mallopt(M_ARENA_MAX, 1);
  const process::TerminationSignalsBlocked blocked;
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

ScanProgress::~ScanProgress() {
  thread_.request_stop();
  thread_.join();
}

void ScanProgress::note(const std::string& drive, std::string listing_host) {
  const std::lock_guard lock(mutex_);
  drive_ = drive;
  listing_host_ = std::move(listing_host);
}

void ScanProgress::run(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, stop, kRedrawInterval, [] { return false; });
    if (stop.stop_requested()) return;
    if (drive_.empty()) continue;
    const std::string drive = drive_;
    const std::string host = listing_host_;
    lock.unlock();
    counter_.follow(host);
    out_.progress("pathkite: scanning drive " + drive + "  " + directories_text(counter_.count()));
    lock.lock();
  }
}

}  // namespace pk::driver
