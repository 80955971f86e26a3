// The main menu left alone: processor use over ten seconds, against less
// waiting on a short file in a terminal of the same size, measured over the
// same ten seconds. The menu must stay under 1% of a core.
//
//   menu_idle_bench

#include <cstdio>
#include <fstream>

#include "menu_session.h"

namespace {

using namespace std::chrono_literals;
using pk::bench::processor_time;

constexpr auto kWindow = 10s;
constexpr double kLimitPercent = 1.0;

double percent_of_core(std::chrono::duration<double> used) {
  return 100.0 * used.count() / std::chrono::duration<double>(kWindow).count();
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
  const auto menu_before = processor_time(menu.session().pid());
  const auto peer_before = processor_time(peer.pid());
  menu.session().wait_until([] { return false; }, kWindow);
  const double menu_percent = percent_of_core(processor_time(menu.session().pid()) - menu_before);
  const double peer_percent = percent_of_core(processor_time(peer.pid()) - peer_before);

  std::printf("idle main menu: %.2f%% of a core over %lld s\n", menu_percent,
              static_cast<long long>(kWindow.count()));
  std::printf("idle less:      %.2f%% of a core over the same time\n", peer_percent);
  const bool ok = menu_percent < kLimitPercent;
  std::printf("%s: the menu %s under %.0f%% of a core\n", ok ? "PASS" : "FAIL",
              ok ? "stays" : "does not stay", kLimitPercent);
  return ok ? 0 : 1;
}
