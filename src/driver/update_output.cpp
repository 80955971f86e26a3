/*
 * Writes the update's messages and progress to standard error under one mutex, keeping the last
 * progress text to redraw below a message.
 */
#include "driver/update_output.h"

#include <unistd.h>

#include "process/write_all.h"

namespace pk::driver {

void UpdateOutput::line(const std::string& text) {
  const std::lock_guard lock(mutex_);
  std::string out = shown_ ? "\r\x1b[K" : "";
  out += "pathkite: " + text + "\n";
  if (shown_) out += progress_;
  put(out);
}

void UpdateOutput::progress(const std::string& text) {
  const std::lock_guard lock(mutex_);
  // The erase at the end removes what a longer earlier text left.
  progress_ = "\r" + text + "\x1b[K";
  shown_ = true;
  put(progress_);
}

void UpdateOutput::last_progress(const std::string& text) {
  // Outside the lock, since progress() takes the same non-recursive mutex.
  progress(text);
  const std::lock_guard lock(mutex_);
  put("\n");
  shown_ = false;
}

void UpdateOutput::clear_progress() {
  const std::lock_guard lock(mutex_);
  if (shown_) put("\r\x1b[K");
  shown_ = false;
}

void UpdateOutput::put(std::string_view bytes) { process::write_all(STDERR_FILENO, bytes); }

}  // namespace pk::driver
