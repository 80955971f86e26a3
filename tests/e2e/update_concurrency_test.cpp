// pathkite --update cut short by a signal, and two Create/Updates in one
// directory at once: two updates, and an update with the main menu's item
// either way round. The second one never waits: it says that one is
// running, and the first writes GO.BAT alone.

#include <csignal>

#include "e2e/update_support.h"

namespace pk::e2e::flows {
namespace {

const std::string kOldGoBat = "@ECHO OFF\r\nECHO the old GO.BAT\r\n";
// Holds both blocks, PARTIAL and OPENED: a GO.BAT made from the listing as it stood at the shut
// gate would lack the second and not match.
const std::string kGatedGoBat = test::kGoBatHead + GatedScanner::kBlocks + test::kGoBatTrailer;
constexpr const char* kRunning =
    "pathkite: another Create/Update of GO.BAT is running in C:\\WORK: try again when it has "
    "finished\n";

// The settings lead the scan to the gated scanner, so a test can stop a Create/Update halfway,
// look around and let it go on. The scanner goes on by itself after 20 s, so checks at the shut
// gate must be done by then.
class WithAGatedScan : public ::testing::Test {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS"});
    write_bytes(world_.work() / "GO.BAT", kOldGoBat);
    world_.save_settings(GatedScanner::kSettings);
  }
  // Returns while the program may still be starting up: callers hold for scanner_.waiting() before
  // they treat the update as mid-scan.
  std::unique_ptr<PipedRun> start_update() const {
    return std::make_unique<PipedRun>("pathkite", std::vector<std::string>{"--update"},
                                      world_.work(), world_.dosdrives());
  }
  std::string listing() const { return file_bytes(world_.work() / "temp.fil"); }

  World world_;
  // Declared after world_, because its constructor puts the fake scanner into that world.
  GatedScanner scanner_{world_};
};

class UpdateSignal : public WithAGatedScan, public ::testing::WithParamInterface<int> {};

// An orderly end shows as an exit code, not as a death by signal: SIGTERM is 15, so 128 + 15 gives
// 143; SIGINT gives 130 and SIGHUP 129.
TEST_P(UpdateSignal, MidScanEndsWithTheSignalsStatusTheOldGoBatAndNoScratchFile) {
  const int sig = GetParam();
  auto update = start_update();
  ASSERT_TRUE(scanner_.waiting(world_));
  update->signal(sig);
  const std::optional<ExitStatus> status = update->wait();
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(status->signal, 0) << "killed rather than ended";
  EXPECT_EQ(status->code, 128 + sig);
  EXPECT_EQ(update->err(), "");
  // ended() looks once and does not poll, so the scanner must be gone by the time the update's own
  // end is seen.
  EXPECT_TRUE(scanner_.ended());
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kOldGoBat);
  EXPECT_EQ(world_.settings(), GatedScanner::kSettings);
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
}

// SIGTERM becomes TERM, which fits GoogleTest's rule of letters, digits and underscores.
// sigabbrev_np gives null for a number that is no signal, and a std::string cannot be built from
// that.
std::string signal_name(const ::testing::TestParamInfo<int>& info) {
  return sigabbrev_np(info.param);
}

INSTANTIATE_TEST_SUITE_P(Signals, UpdateSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         signal_name);

// Ended mid-scan in order (SIGTERM) or by a crash (SIGSEGV, SIGABRT), the
// update takes the scanner with it, and what the scanner started, and
// leaves no listing.
class UpdateEndMidScan : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS"});
    write_bytes(world_.work() / "GO.BAT", kOldGoBat);
    world_.save_settings(HoldingScanner::kSettings);
  }
  World world_;
  HoldingScanner scanner_{world_};
};

TEST_P(UpdateEndMidScan, TakesTheScannerAndWhatItStartedAndLeavesNoListing) {
  const int sig = GetParam();
  PipedRun update("pathkite", {"--update"}, world_.work(), world_.dosdrives());
  ASSERT_TRUE(scanner_.waiting(world_));
  update.signal(sig);
  const std::optional<ExitStatus> status = update.wait();
  ASSERT_TRUE(status) << "still running";
  // SIGTERM becomes exit code 143; after SIGSEGV or SIGABRT the process has to die of that same
  // signal, so that the crash stays visible to whoever waits for it.
  if (sig == SIGTERM) {
    EXPECT_EQ(status->code, 128 + sig);
  } else {
    EXPECT_EQ(status->signal, sig) << "the crash did not end it";
  }
  // gone() polls up to the deadline, so the scanner and its child may outlive a crashed update for
  // a moment.
  EXPECT_TRUE(scanner_.gone()) << "the scan goes on without the update";
  EXPECT_FALSE(fs::exists(world_.work() / "temp.fil"));
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kOldGoBat);
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
}

INSTANTIATE_TEST_SUITE_P(Signals, UpdateEndMidScan, ::testing::Values(SIGTERM, SIGSEGV, SIGABRT), signal_name);

using TwoAtOnce = WithAGatedScan;

TEST_F(TwoAtOnce, TheSecondUpdateSaysOneIsRunningAndTheFirstWritesGoBat) {
  auto first = start_update();
  // Settles which run is first: without this hold the second could start its scan earlier and sit
  // at the gate itself.
  ASSERT_TRUE(scanner_.waiting(world_));

  const UpdateResult second = run_update(world_, world_.dosdrives());
  EXPECT_EQ(second.status.code, 1);
  EXPECT_EQ(second.err, kRunning);
  EXPECT_EQ(listing(), "D:\\PARTIAL\r\n") << "the first one's listing untouched";
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kOldGoBat);

  scanner_.open();
  const std::optional<ExitStatus> status = first->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0) << first->err();
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kGatedGoBat);
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
}

TEST_F(TwoAtOnce, TheMenusItemWhileAnUpdateRunsSaysSoAndWorksAfterIt) {
  auto update = start_update();
  ASSERT_TRUE(scanner_.waiting(world_));

  auto session = world_.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  static const ScreenLine kBusy[] = {
      {8, 37, blinking(kYellow), "ERROR!"},
      {12, 16, kBrightWhite, "GO.BAT is being created or updated at this moment"},
      {13, 17, kBrightWhite, "by another run of the program in this directory."},
      {15, 22, kBrightWhite, "Please try again when it has finished."},
      {18, 20, kLightGreen, "Press any key to return to the Main Menu"},
  };
  ASSERT_TRUE(shows_screen(s, kBusy, kRed));
  EXPECT_EQ(s.bells(), 1) << "the error beep";
  EXPECT_EQ(listing(), "D:\\PARTIAL\r\n") << "the update's listing untouched";
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));

  scanner_.open();
  const std::optional<ExitStatus> status = update->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0) << update->err();
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kGatedGoBat);

  // The lock went with the update: the item runs now.
  write_bytes(world_.work() / "GO.BAT", kOldGoBat);
  // The gate file still exists, so this scan runs through without a stop and gives the same two
  // blocks. GO.BAT was put back to the old text, so a match proves that the menu's run wrote it.
  EXPECT_EQ(create_update_from_menu(s, world_), kGatedGoBat);
  EXPECT_TRUE(exits_through_the_menu(s));
}

TEST_F(TwoAtOnce, AnUpdateWhileTheMenusItemRunsSaysSoAndTheMenuWritesGoBat) {
  auto session = world_.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  // The menu's run uses the same settings and lists into the same temp.fil, so the same check
  // tells that it is mid-scan.
  ASSERT_TRUE(scanner_.waiting(world_));

  const UpdateResult update = run_update(world_, world_.dosdrives());
  EXPECT_EQ(update.status.code, 1);
  EXPECT_EQ(update.err, kRunning);
  EXPECT_EQ(listing(), "D:\\PARTIAL\r\n") << "the menu's listing untouched";
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kOldGoBat);

  scanner_.open();
  ASSERT_TRUE(shows(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kGatedGoBat);
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_TRUE(exits_through_the_menu(s));
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
}

}  // namespace
}  // namespace pk::e2e::flows
