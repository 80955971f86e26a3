// From the start of the program to the main menu drawn on the terminal,
// against a shell running tput clear and printing one line, in the same
// pseudo-terminal set-up; twenty runs each, median and best. The menu must
// be drawn within 100 ms (median).
//
//   menu_start_bench

#include <algorithm>
#include <cstdio>
#include <vector>

#include "menu_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr int kRuns = 20;
constexpr Millis kLimit = 100ms;

struct Summary {
  Millis median;
  Millis best;
};

Summary summary_of(std::vector<Millis> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

// One start of the program; nothing when the menu did not come.
std::optional<Millis> time_to_menu() {
  const auto start = Clock::now();
  pk::bench::MenuRun menu;
  if (!menu.session().wait_until([&] { return menu.menu_drawn(); })) return std::nullopt;
  const Millis took = Clock::now() - start;
  menu.session().send("5");
  menu.session().wait_exit();
  return took;
}

std::optional<Millis> time_to_line() {
  const auto start = Clock::now();
  pk::e2e::Launch launch;
  launch.program = "/bin/sh";
  launch.args = {"-c", "tput clear; printf 'MAIN MENU'"};
  pk::e2e::PtySession peer(launch);
  if (!peer.wait_for_text(1, 1, "MAIN MENU")) return std::nullopt;
  const Millis took = Clock::now() - start;
  peer.wait_exit();
  return took;
}

}  // namespace

int main() {
  std::vector<Millis> menu_times;
  std::vector<Millis> peer_times;
  // Turn about, so that both meet the same state of the machine.
  for (int run = 0; run < kRuns; ++run) {
    const std::optional<Millis> menu = time_to_menu();
    const std::optional<Millis> peer = time_to_line();
    if (!menu || !peer) {
      std::fprintf(stderr, "run %d: the main menu or the peer's line did not come\n", run + 1);
      return 1;
    }
    menu_times.push_back(*menu);
    peer_times.push_back(*peer);
  }
  const Summary menu = summary_of(menu_times);
  const Summary peer = summary_of(peer_times);
  std::printf("start to drawn main menu:      median %6.1f ms, best %6.1f ms (%d runs)\n",
              menu.median.count(), menu.best.count(), kRuns);
  std::printf("sh: tput clear and one line:   median %6.1f ms, best %6.1f ms\n",
              peer.median.count(), peer.best.count());
  const bool ok = menu.median < kLimit;
  std::printf("%s: the menu is drawn %s %.0f ms\n", ok ? "PASS" : "FAIL",
              ok ? "within" : "later than", kLimit.count());
  return ok ? 0 : 1;
}
