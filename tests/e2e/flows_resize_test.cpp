// Resizing during long work: while a scan runs, nobody waits for a key, yet
// a terminal made too small gets the message at once and the screen comes
// back as soon as it is large enough again.

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

TEST(ResizeDuringAScan, TheMessageAndTheRedrawComeAtOnce) {
  World world;
  TempDir scratch;
  const fs::path go_on = scratch.path() / "go-on";
  put_held_scan(world, go_on);
  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  ASSERT_TRUE(shows(s, 12, 27, "Currently Scanning Drive: D:"));

  s.resize(20, 70);
  ASSERT_TRUE(shows(s, 1, 1, "Please enlarge the terminal to at least 80 x 25 (now 70 x 20)"));
  s.resize(25, 79);
  ASSERT_TRUE(shows(s, 1, 1, "Please enlarge the terminal to at least 80 x 25 (now 79 x 25)"));
  s.resize(25, 80);
  ASSERT_TRUE(shows(s, 12, 27, "Currently Scanning Drive: D:"));
  EXPECT_TRUE(has_text(s, 3, 30, "THE PATHKITE PROGRAM", kBrightWhite, kBlue));

  write_bytes(go_on, "");
  ASSERT_TRUE(shows(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
  const std::string go_bat = file_bytes(world.work() / "GO.BAT");
  EXPECT_NE(go_bat.find("CD \\DOCS\r\n"), std::string::npos) << go_bat;
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_TRUE(exits_through_the_menu(s));
}

}  // namespace
}  // namespace pk::e2e::flows
