#pragma once
// The terminal's resizes: SIGWINCH comes to a self-pipe, and a thread of its
// own calls back at each one at once, whatever the program is doing (a
// scan, the writing of GO.BAT), until it is stopped.

#include <functional>
#include <string>
#include <thread>

#include "process/signal_pipe.h"

namespace pk::screen {

class ResizeWatcher {
 public:
  ResizeWatcher() = default;
  ~ResizeWatcher() { stop(); }
  ResizeWatcher(const ResizeWatcher&) = delete;
  ResizeWatcher& operator=(const ResizeWatcher&) = delete;

  // SIGWINCH comes here from now on / gets back the action it had.
  bool route(std::string& error);
  void unroute();
  // The thread that calls on_resize after each resize.
  bool start(std::function<void()> on_resize, std::string& error);
  // Ends the thread and waits for it; nothing when it is not running.
  void stop();

 private:
  void watch();

  process::SignalPipe resizes_;
  std::function<void()> on_resize_;
  std::thread thread_;
  int stop_pipe_[2] = {-1, -1};
};

}  // namespace pk::screen
