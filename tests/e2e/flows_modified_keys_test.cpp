// Modified keys in the drive selection menu, the menu that acts on Home and
// End: held with Ctrl or Alt they are keys of their own, as on a PC, and the
// menu refuses them; held with Shift they are Home and End.

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

struct ModifiedCase {
  const char* name;
  std::string_view key;
};
void PrintTo(const ModifiedCase& c, std::ostream* os) { *os << c.name; }

class DriveSelectionInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
    session_ = world_.start();
    ASSERT_TRUE(main_menu_ready(s()));
    s().send("2");
    ASSERT_TRUE(shows(s(), 7, 27, "SETUP / CONFIGURATION MENU"));
    s().send("1");
    ASSERT_TRUE(shows(s(), 15, 15, "TYPE HERE =\x10"));
    s().send("T:\\BIN\r");
    ASSERT_TRUE(shows(s(), 15, 33, "Path verified!"));
    s().send(" ");
    ASSERT_TRUE(shows(s(), 7, 31, "DRIVE SPECIFICATION"));
    s().send("2");
    ASSERT_TRUE(shows(s(), 7, 32, "DRIVE  SELECTION"));
    s().send(send::kDown);
    ASSERT_TRUE(bar_on_b());
  }

  PtySession& s() { return *session_; }

  ::testing::AssertionResult bar_on_b() {
    if (!s().wait_until([&] { return has_text(s(), 16, 18, "  B  ", kYellow, kRed); }))
      return ::testing::AssertionFailure() << "the bar is not on B:\n" << s().screen_text();
    return ::testing::AssertionSuccess();
  }

  World world_;
  std::unique_ptr<PtySession> session_;
};

class DriveSelectionModifiedKeys : public DriveSelectionInTerminal,
                                   public ::testing::WithParamInterface<ModifiedCase> {};

TEST_P(DriveSelectionModifiedKeys, AreRefusedAndLeaveTheBar) {
  s().send(GetParam().key);
  ASSERT_TRUE(s().wait_until([&] { return s().bells() > 0; })) << "no bell for the key";
  s().settle();
  EXPECT_EQ(s().bells(), 1);
  EXPECT_TRUE(bar_on_b());
  EXPECT_TRUE(has_text(s(), 15, 18, "  A  ", kBlack, kCyan)) << s().screen_text();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DriveSelectionModifiedKeys,
    ::testing::Values(ModifiedCase{"CtrlHome", "\x1b[1;5H"}, ModifiedCase{"CtrlEnd", "\x1b[1;5F"},
                      ModifiedCase{"AltHome", "\x1b[1;3H"}, ModifiedCase{"AltEnd", "\x1b[1;3F"},
                      ModifiedCase{"CtrlEndAsNumber", "\x1b[4;5~"},
                      ModifiedCase{"RxvtCtrlHome", "\x1b[7^"}, ModifiedCase{"RxvtAltEnd", "\x1b\x1b[8~"}),
    [](const ::testing::TestParamInfo<ModifiedCase>& c) { return std::string(c.param.name); });

// Shift leaves Home and End as they are: the bar jumps.
TEST_F(DriveSelectionInTerminal, ShiftedEndAndHomeMoveTheBar) {
  s().send("\x1b[1;2F");
  ASSERT_TRUE(s().wait_until([&] { return has_text(s(), 19, 58, "Done!", kYellow, kRed); }))
      << s().screen_text();
  s().send("\x1b[7$");
  ASSERT_TRUE(s().wait_until([&] { return has_text(s(), 15, 18, "  A  ", kYellow, kRed); }))
      << s().screen_text();
  EXPECT_EQ(s().bells(), 0);
}

}  // namespace
}  // namespace pk::e2e::flows
