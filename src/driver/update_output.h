#pragma once
// The standard error of --update: a line for each failure, always; on a
// terminal also the progress line, redrawn in place, which a failure's line
// pushes down. Both threads of the update write here.

#include <mutex>
#include <string>
#include <string_view>

namespace pk::driver {

class UpdateOutput {
 public:
  // "pathkite: " and the text, as a line of its own.
  void line(const std::string& text);
  void progress(const std::string& text);
  // The progress line becomes a finished line.
  void last_progress(const std::string& text);
  void clear_progress();

 private:
  static void put(std::string_view bytes);

  std::mutex mutex_;
  std::string progress_;
  bool shown_ = false;
};

}  // namespace pk::driver
