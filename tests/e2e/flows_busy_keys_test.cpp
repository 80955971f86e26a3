// Keys typed while the program is busy with a scan: nobody reads them until
// the scan is over, so they reach the program together in one read. An Alt
// key among them is still one key, never Escape and then its character.

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

struct BusyCase {
  const char* name;
  std::string_view keys;  // typed during the scan, in one write
};
void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

class KeysTypedDuringAScan : public ::testing::TestWithParam<BusyCase> {};

// The success screen takes the Alt key as its "any key"; the keys after it
// reach the main menu, which refuses them. Taken as Escape and a digit, the
// digit would end the program, open the help or start the setup.
TEST_P(KeysTypedDuringAScan, AnAltKeyAmongThemIsOneKey) {
  World world;
  TempDir scratch;
  const fs::path go_on = scratch.path() / "go-on";
  put_held_scan(world, go_on);
  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  ASSERT_TRUE(shows(s, 12, 27, "Currently Scanning Drive: D:"));

  s.send(GetParam().keys);
  write_bytes(go_on, "");
  ASSERT_TRUE(main_menu_ready(s));
  s.settle();
  EXPECT_TRUE(has_text(s, 7, 35, "MAIN MENU", kBrightWhite, kGreen)) << s.screen_text();
  EXPECT_TRUE(has_text(s, 9, 25, " 1  Create/Update GO.BAT File ", kYellow, kRed)) << s.screen_text();
  EXPECT_FALSE(s.wait_exit(200ms)) << "the program ended";
  EXPECT_NE(file_bytes(world.work() / "GO.BAT").find("CD \\DOCS\r\n"), std::string::npos);
  EXPECT_TRUE(exits_through_the_menu(s));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysTypedDuringAScan,
                         ::testing::Values(BusyCase{"AltFiveThenALetter", "\x1b" "5x"},
                                           BusyCase{"AltThreeThenALetter", "\x1b" "3x"},
                                           BusyCase{"AltTwoThenALetter", "\x1b" "2x"},
                                           BusyCase{"AltKeysInARowThenALetter", "\x1b" "9\x1b" "5x"}),
                         [](const ::testing::TestParamInfo<BusyCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace pk::e2e::flows
