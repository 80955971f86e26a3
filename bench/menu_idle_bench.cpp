// The main menu left alone: processor use and wake-ups over ten seconds,
// against less waiting on a short file in a terminal of the same size,
// measured over the same ten seconds. The menu must stay at or under 0.05%
// of a core and a few wake-ups a second.
//
//   menu_idle_bench

#include <cstdio>
#include <fstream>
#include <string>

#include "menu_session.h"

namespace {

using namespace std::chrono_literals;
using pk::bench::scheduled;
using pk::bench::Scheduled;

constexpr auto kWindow = 10s;
constexpr double kLimitPercent = 0.05;
constexpr double kLimitWakeupsPerSecond = 5.0;

double seconds_of(std::chrono::duration<double> window) { return window.count(); }

struct Idle {
  double percent;
  double wakeups_per_second;
};

Idle idle_between(const Scheduled& before, const Scheduled& after) {
  const double window = seconds_of(kWindow);
  return {100.0 * (after.seconds - before.seconds) / window,
          static_cast<double>(after.runs - before.runs) / window};
}

}  // namespace

int main() {
  pk::bench::MenuRun menu;
  pk::e2e::TempDir peer_dir;
  std::ofstream(peer_dir.path() / "page.txt") << "an idle page\n";
  pk::e2e::Launch peer_launch;
  peer_launch.program = "/usr/bin/less";
  peer_launch.args = {(peer_dir.path() / "page.txt").string()};
  pk::e2e::PtySession peer(peer_launch);

  if (!menu.session().wait_until([&] { return menu.menu_drawn(); }) ||
      !peer.wait_for_text(1, 1, "an idle page")) {
    std::fprintf(stderr, "the main menu or less did not come up\n");
    return 1;
  }
  menu.session().settle();
  peer.settle();
  const Scheduled menu_before = scheduled(menu.session().pid());
  const Scheduled peer_before = scheduled(peer.pid());
  menu.session().wait_until([] { return false; }, kWindow);
  const Idle menu_idle = idle_between(menu_before, scheduled(menu.session().pid()));
  const Idle peer_idle = idle_between(peer_before, scheduled(peer.pid()));

  std::printf("idle main menu: %.4f%% of a core, %.1f wake-ups a second over %lld s\n",
              menu_idle.percent, menu_idle.wakeups_per_second,
              static_cast<long long>(kWindow.count()));
  std::printf("idle less:      %.4f%% of a core, %.1f wake-ups a second over the same time\n",
              peer_idle.percent, peer_idle.wakeups_per_second);
  const bool ok =
      menu_idle.percent <= kLimitPercent && menu_idle.wakeups_per_second <= kLimitWakeupsPerSecond;
  std::printf("%s: the menu %s %.2f%% of a core and %.0f wake-ups a second\n",
              ok ? "PASS" : "FAIL", ok ? "stays within" : "goes beyond", kLimitPercent,
              kLimitWakeupsPerSecond);
  return ok ? 0 : 1;
}
