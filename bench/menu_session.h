#pragma once
// What both terminal benches share: the program started on a drive of its
// own with settings (so that the main menu comes first), the test that the
// menu is drawn, and a process's processor time.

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

// User and system time of a running process, from /proc.
std::chrono::duration<double> processor_time(pid_t pid);

}  // namespace pk::bench
