// The main menu's Create/Update and the update lock: while another run
// holds the lock, the item runs nothing and says so on the red panel.

#include "driver/create_update.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_context.h"

namespace pk::driver {
namespace {

namespace fs = std::filesystem;
using test::has_text;

struct BusyFixture : ::testing::Test {
  test::TestContext t{true};

  void SetUp() override {
    fs::create_directories(t.host('C', "NU"));
    test::write_host_file(t.host('C', "NU/LD.EXE"), "#!/bin/sh\nexit 0\n");
    // The script has to be executable, or the host could not start it as the scanner.
    fs::permissions(t.host('C', "NU/LD.EXE"), fs::perms::owner_all);
    test::write_host_file(t.host('C', "GO.BAT"), "old\r\n");
    t.values.start_dir = gobat::StartDirectory("C:\\");
    t.values.scanner_choice = "LD";
    t.values.scanner_path = "C:\\NU";
    t.values.drive_list = "CD";
  }
};

TEST_F(BusyFixture, WhileTheLockIsHeldNothingRunsAndTheScreenSaysSo) {
  // held stays alive to the end of the test, so the lock is taken for the whole of create_update.
  const auto held = take_update_lock(*t.dos, gobat::StartDirectory("C:\\"));
  ASSERT_TRUE(held);
  EXPECT_EQ(create_update(*t.ctx, t.values), CreateUpdate::Busy);
  EXPECT_EQ(t.device.presents, 0) << "nothing drawn, no command run";
  EXPECT_EQ(t.trap->armed(), frame::TrapEntry::None) << "no scan armed the trap";
  EXPECT_EQ(test::read_host_file(t.host('C', "GO.BAT")), "old\r\n");

  // create_update only reports Busy; the screen is drawn by a separate call. The key is queued
  // first, since that call waits for one.
  t.device.text(" ");
  show_update_running(t.screen);
  EXPECT_TRUE(t.device.script_done());
  EXPECT_EQ(test::count_error_beeps(t.device.tones), 1);
  EXPECT_TRUE(has_text(t.screen, 8, 37, "ERROR!", 30, 4));
  EXPECT_TRUE(
      has_text(t.screen, 12, 16, "GO.BAT is being created or updated at this moment", 15, 4));
  EXPECT_TRUE(
      has_text(t.screen, 13, 17, "by another run of the program in this directory.", 15, 4));
  EXPECT_TRUE(has_text(t.screen, 15, 22, "Please try again when it has finished.", 15, 4));
  EXPECT_TRUE(has_text(t.screen, 18, 20, "Press any key to return to the Main Menu", 10, 4));
  EXPECT_TRUE(has_text(t.screen, 6, 11, std::string(60, '\xdb'), 4, 1)) << "on the red panel";
}

TEST_F(BusyFixture, WithTheLockFreeTheItemRunsAndLetsTheLockGoAfter) {
  t.device.text(" ");  // the success screen's key
  EXPECT_EQ(create_update(*t.ctx, t.values), CreateUpdate::Done);
  EXPECT_TRUE(t.device.script_done());
  EXPECT_EQ(t.trap->armed(), frame::TrapEntry::DriveSkip);
  EXPECT_NE(test::read_host_file(t.host('C', "GO.BAT")), "old\r\n");
  // Taking the lock again works only if create_update has given it up.
  EXPECT_TRUE(take_update_lock(*t.dos, gobat::StartDirectory("C:\\"))) << "released";
}

// A success screen left up does not hold the lock: a timer's update may run.
TEST_F(BusyFixture, TheLockIsFreeWhileTheSuccessScreenWaits) {
  // Starts false, so a run that never waits fails the test.
  bool free_at_the_last_wait = false;
  // Each wait overwrites the value, so that of the last one stays. The lock taken here is let go
  // in the same statement and does not stay held by the test.
  t.device.on_wait = [&] { free_at_the_last_wait = take_update_lock(*t.dos, gobat::StartDirectory("C:\\")) != nullptr; };
  t.device.text(" ");
  EXPECT_EQ(create_update(*t.ctx, t.values), CreateUpdate::Done);
  EXPECT_TRUE(free_at_the_last_wait);
}

}  // namespace
}  // namespace pk::driver
