#pragma once
// --update's progress on a terminal: the drive being scanned and the
// directories that the listing holds so far, redrawn a few times a second
// by a thread of its own while the main thread waits for the scanner.

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "driver/listing_counter.h"
#include "driver/update_output.h"
#include "shell/command_lines.h"

namespace pk::driver {

// "1 directory", "1,204 directories".
std::string directories_text(long n);

class ScanProgress {
 public:
  ScanProgress(UpdateOutput& out, shell::Scanner variant);
  ~ScanProgress();
  ScanProgress(const ScanProgress&) = delete;
  ScanProgress& operator=(const ScanProgress&) = delete;

  // From the main thread, whenever the screen is presented (before every
  // command): the drive of the scan and the host name of the listing.
  void note(const std::string& drive, std::string listing_host);

 private:
  void run(const std::stop_token& stop);

  UpdateOutput& out_;
  ListingCounter counter_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::string drive_;
  std::string listing_host_;
  std::jthread thread_;
};

}  // namespace pk::driver
