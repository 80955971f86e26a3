#pragma once
// What both terminal benches share: the program started on a drive of its
// own with settings (so that the main menu comes first), the test that the
// menu is drawn, and what the scheduler counts for a process.

#include <chrono>
#include <memory>

#include "e2e/pty_session.h"

namespace pk::bench {

class MenuRun {
 public:
  MenuRun();
  e2e::PtySession& session() { return *session_; }
  // The menu's last line drawn with the bar on the first item.
  bool menu_drawn() const;

 private:
  e2e::TempDir drive_;
  std::unique_ptr<e2e::PtySession> session_;
};

// For every thread of a running process together (from
// /proc/PID/task/TID/schedstat): the time on a processor, and how many times
// a thread was put on one, which is how often it woke up.
struct Scheduled {
  double seconds = 0;
  long runs = 0;
};
Scheduled scheduled(pid_t pid);

}  // namespace pk::bench
