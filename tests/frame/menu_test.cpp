/*
 * Runs the highlight menu against scripted keys and records each callback. The menu draws the
 * current item, waits for a key, and either moves the bar itself on Up and Down or hands the key
 * to act, whose answer ends the menu, keeps it or refuses the key with a beep. The tests compare
 * the order of draws, moves and handed-over keys with the script.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame/menu.h"
#include "screen/screen.h"
#include "support/scripted_device.h"

namespace pk::frame {
namespace {

namespace keys = screen::keys;
using screen::Key;
using screen::Screen;
using test::ScriptedDevice;

// What one menu run did. item is also the starting item, which the menu changes in place.
struct MenuRun {
  int item = 1;
  std::vector<int> drawn;
  int moves = 0;
  std::vector<unsigned char> acted;
};

MenuRun run_menu(ScriptedDevice& device, int count) {
  Screen screen(device);
  MenuRun run;
  HighlightMenu menu;
  menu.count = count;
  menu.draw = [&](int item) { run.drawn.push_back(item); };
  menu.on_move = [&] { ++run.moves; };
  // Enter is the sole key that ends the menu here, so each script has to finish with it. The
  // letter k stands for a key that is accepted without moving, and other keys are refused.
  menu.act = [&](Key key, int&) {
    run.acted.push_back(key.code);
    if (key.code == keys::kEnter) return MenuStep::End;
    if (key.code == 'k') return MenuStep::Stay;
    return MenuStep::Refuse;
  };
  run_highlight_menu(screen, run.item, menu);
  return run;
}

TEST(HighlightMenu, WrapsAtBothEndsAndDrawsAfterEveryKey) {
  ScriptedDevice device;
  device.up().down().down().enter();
  MenuRun run = run_menu(device, 3);
  // With three items, Up from 1 wraps to 3, Down wraps back to 1, and Down again gives 2. The
  // first draw comes before any key, and Enter ends the run without another draw.
  EXPECT_EQ(run.drawn, (std::vector<int>{1, 3, 1, 2}));
  EXPECT_EQ(run.moves, 3);
  EXPECT_EQ(run.item, 2);
}

// An idle menu sleeps until a key comes: no pass while nothing happens.
TEST(HighlightMenu, WaitsForAKeyInsteadOfPassingAgainAndAgain) {
  ScriptedDevice device;
  device.idle(5).down().idle(5).enter();
  MenuRun run = run_menu(device, 3);
  // Ten idle turns add no draws: one comes at the start and one after Down.
  EXPECT_EQ(run.drawn, (std::vector<int>{1, 2}));
  EXPECT_EQ(run.item, 2);
  EXPECT_TRUE(device.script_done());
}

TEST(HighlightMenu, RefusedKeysBeepAndTakenKeysDoNot) {
  ScriptedDevice device;
  device.text("z").text("k").ext(keys::kHome).enter();
  MenuRun run = run_menu(device, 5);
  // z and Home are refused and beep; k and Enter are accepted silently. All four reach act.
  EXPECT_EQ(test::count_error_beeps(device.tones), 2);
  EXPECT_EQ(run.acted, (std::vector<unsigned char>{'z', 'k', keys::kHome, keys::kEnter}));
}

// Up and Down held with Ctrl or Alt (141, 145, 152, 160 on the PC) are keys
// of their own: refused, the bar does not move.
TEST(HighlightMenu, ModifiedArrowsAreRefusedAndLeaveTheBar) {
  ScriptedDevice device;
  device.ext(141).ext(145).ext(152).ext(160).ext(0).enter();
  MenuRun run = run_menu(device, 3);
  EXPECT_EQ(run.moves, 0);
  EXPECT_EQ(run.item, 1);
  EXPECT_EQ(test::count_error_beeps(device.tones), 5);
  // Extended code 0 is handed to act like any other key, so it must not be taken for "no key".
  EXPECT_EQ(run.acted, (std::vector<unsigned char>{141, 145, 152, 160, 0, keys::kEnter}));
}

}  // namespace
}  // namespace pk::frame
