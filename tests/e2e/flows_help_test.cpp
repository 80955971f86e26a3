// The on-line help guide from the main menu: the help menu, a topic's pages
// one key each, back to the menu with the highlight where it was, and back
// to the main menu.

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

constexpr const char* kItemTwoBar = " 2  Setup & Configuration: LD vs CHKDSK ";

::testing::AssertionResult help_menu_with_bar(PtySession& s, int row, std::string_view bar) {
  if (!s.wait_until([&] {
        return has_text(s, 7, 32, "HELP GUIDE MENU", kBrightWhite, kMagenta) &&
               has_text(s, row, 20, bar, kYellow, kRed);
      }))
    return ::testing::AssertionFailure() << "no help menu with the bar on row " << row << ":\n"
                                         << s.screen_text();
  s.settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult help_page(PtySession& s, int title_col, std::string_view title,
                                     int prompt_col, std::string_view prompt) {
  if (auto shown = shows(s, 21, prompt_col, prompt); !shown) return shown;
  s.settle();
  if (auto drawn = has_text(s, 7, title_col, title, kBrightWhite, kGreen); !drawn) return drawn;
  return has_text(s, 21, prompt_col, prompt, kLightGreen, kGreen);
}

TEST(HelpGuideFlow, FromTheMenuThroughATopicAndBack) {
  World world;
  world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));

  s.send("3");
  ASSERT_TRUE(help_menu_with_bar(s, 10, " 1  General Information & Overview      "));
  EXPECT_TRUE(has_text(s, 20, 20, " 6  ", kYellow, kMagenta));
  EXPECT_TRUE(has_text(s, 20, 24, "Return to the Main Menu             ", kLightGreen, kMagenta));
  s.send(send::kDown);
  ASSERT_TRUE(help_menu_with_bar(s, 12, kItemTwoBar));
  EXPECT_TRUE(has_text(s, 10, 24, "General Information & Overview      ", kLightGreen, kMagenta));

  // Topic 5 by its digit: three pages, each ended by one key (an arrow
  // counts as one).
  s.send("5");
  ASSERT_TRUE(help_page(s, 27, "HOW TO USE THE GO.BAT FILE", 23,
                        "Press any key to see the next page"));
  s.send(send::kDown);
  ASSERT_TRUE(shows(s, 12, 30, "SYNTAX: GO directory"));
  EXPECT_TRUE(has_text(s, 12, 30, "SYNTAX: GO directory", kBlue, kGreen));
  EXPECT_TRUE(has_text(s, 15, 32, "Label not found", kBlue, kGreen));
  s.send("x");
  ASSERT_TRUE(help_page(s, 27, "HOW TO USE THE GO.BAT FILE", 20,
                        "Press any key to return to the Help Menu"));
  EXPECT_TRUE(has_text(s, 11, 29, "C:\\WP51\\MEMOS", kBlue, kGreen));
  EXPECT_TRUE(has_text(s, 13, 29, "H:\\SS\\1992\\MARCH\\MEMOS", kBlue, kGreen));
  s.send(" ");
  // Back on the menu, the bar is still on item 2.
  ASSERT_TRUE(help_menu_with_bar(s, 12, kItemTwoBar));
  EXPECT_TRUE(has_text(s, 18, 24, "How to Use the GO.BAT File          ", kLightGreen, kMagenta));

  // Enter on item 2: its single page.
  s.send(send::kEnter);
  ASSERT_TRUE(help_page(s, 22, "SETUP & CONFIGURATION: LD vs CHKDSK", 20,
                        "Press any key to return to the Help Menu"));
  s.send(send::kEnter);
  ASSERT_TRUE(help_menu_with_bar(s, 12, kItemTwoBar));

  // Up twice wraps to item 6, whose Enter leaves the guide.
  s.send(send::kUp);
  s.send(send::kUp);
  ASSERT_TRUE(help_menu_with_bar(s, 20, " 6  Return to the Main Menu             "));
  s.send(send::kEnter);
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_EQ(s.bells(), 0);
  EXPECT_TRUE(exits_through_the_menu(s));
}

}  // namespace
}  // namespace pk::e2e::flows
