/*
 * Starts the program in a terminal session on a temporary drive, recognises its menu by screen
 * text, and sums scheduler counters over a process's threads.
 */
#include "menu_session.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace pk::bench {

MenuRun::MenuRun() {
  // Must exist before the launch below, which makes this directory drive C.
  std::ofstream(drive_.path() / "PATHKITE.SET") << "LD\r\nC:\\NU\r\nC\r\n";
  e2e::Launch launch;
  launch.cwd = drive_.path();
  launch.dosdrives = "C=" + drive_.path().string();
  session_ = std::make_unique<e2e::PtySession>(launch);
}

bool MenuRun::menu_drawn() const {
  return session_->row_text(9, 25, 30) == " 1  Create/Update GO.BAT File " &&
         session_->row_text(20, 12, 58) ==
             "  Select this option to create or update the GO.BAT File  ";
}

// Counts run from each thread's start, so callers subtract two readings; throws if the process is
// gone.
Scheduled scheduled(pid_t pid) {
  Scheduled total;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream stat(task.path() / "schedstat");
    long long on_cpu_ns = 0;
    long long waiting_ns = 0;
    long runs = 0;
    // A thread that ended after being listed fails to read and adds nothing.
    if (stat >> on_cpu_ns >> waiting_ns >> runs) {
      total.seconds += static_cast<double>(on_cpu_ns) / 1e9;
      total.runs += runs;
    }
  }
  return total;
}

}  // namespace pk::bench
