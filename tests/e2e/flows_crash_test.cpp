// The ways out that the program did not plan: a crash signal, and an
// exception that is not the program's own (an allocation that fails). The
// terminal's modes come back as they were, the cursor is shown, and the
// shell's prompt comes below the screen; a scan under way ends with its
// listing; the signal still ends the program, the exception ends it with
// status 1 and one line.

#include <csignal>
#include <cstring>

#include "e2e/flows_support.h"
#include "e2e/update_support.h"

namespace pk::e2e::flows {
namespace {

constexpr std::string_view kCannotHandle = "ended by an error it cannot handle: std::bad_alloc";

// The program with an allocation that fails after SIGUSR2.
Launch failing_allocation(Launch launch) {
  launch.env.emplace_back("LD_PRELOAD", PK_FAIL_NEW_LIBRARY);
  return launch;
}

::testing::AssertionResult prompt_below_the_screen(const PtySession& s) {
  if (s.cursor_row() != 25 || s.cursor_col() != 1)
    return ::testing::AssertionFailure() << "cursor at " << s.cursor_row() << "," << s.cursor_col()
                                         << ":\n" << s.screen_text();
  return ::testing::AssertionSuccess();
}

class CrashSignal : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { world_.save_settings("LD\r\nT:\\BIN\r\nD\r\n"); }
  World world_;
};

TEST_P(CrashSignal, InAMenuGivesTheTerminalBackAndStillEndsTheProgram) {
  auto session = world_.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send(send::kDown);
  s.settle();
  s.signal(GetParam());
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(status->signal, GetParam()) << "the signal did not end the program";
  EXPECT_TRUE(terminal_restored(s));
  EXPECT_TRUE(prompt_below_the_screen(s));
  EXPECT_TRUE(has_text(s, 7, 35, "MAIN MENU", kBrightWhite, kGreen)) << "the last screen is gone";
}

TEST_P(CrashSignal, AtTheShellOutPromptLeavesTheTerminalAsItWas) {
  auto session = world_.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("4");
  ASSERT_TRUE(shows_anywhere(s, "C:\\WORK>"));
  s.settle();
  s.signal(GetParam());
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(status->signal, GetParam());
  EXPECT_TRUE(terminal_restored(s));
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignal, ::testing::Values(SIGSEGV, SIGABRT, SIGBUS, SIGFPE),
                         [](const auto& param_info) { return std::string(sigabbrev_np(param_info.param)); });

// A crash in the middle of the menu's scan takes the scanner with the
// program, and what the scanner started, and leaves no listing.
class CrashMidScan : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS"});
    world_.save_settings(HoldingScanner::kSettings);
  }
  World world_;
  HoldingScanner scanner_{world_};
};

TEST_P(CrashMidScan, EndsTheScannerAndLeavesNoListing) {
  auto session = world_.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  ASSERT_TRUE(scanner_.waiting(world_)) << s.screen_text();
  s.signal(GetParam());
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(status->signal, GetParam());
  EXPECT_TRUE(terminal_restored(s));
  EXPECT_TRUE(scanner_.gone()) << "the scan goes on without the program";
  EXPECT_FALSE(fs::exists(world_.work() / "temp.fil"));
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashMidScan, ::testing::Values(SIGSEGV, SIGABRT),
                         [](const auto& param_info) { return std::string(sigabbrev_np(param_info.param)); });

TEST(ForeignException, GivesTheTerminalBackAndEndsWithStatusOneAndOneLine) {
  World world;
  world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  PtySession s(failing_allocation(world.launch()));
  ASSERT_TRUE(main_menu_ready(s));
  s.signal(SIGUSR2);
  // The signal wakes the menu, whose next pass allocates; or a key does.
  std::optional<ExitStatus> status = s.wait_exit(500ms);
  if (!status) {
    s.send(send::kDown);
    status = s.wait_exit();
  }
  ASSERT_TRUE(status) << "still running:\n" << s.screen_text();
  EXPECT_EQ(status->signal, 0) << "killed by signal " << status->signal;
  EXPECT_EQ(status->code, 1);
  EXPECT_TRUE(terminal_restored(s));
  // The line stands below the screen, which its line end moved up by one.
  EXPECT_EQ(s.row_text(24).find("pathkite: " + std::string(kCannotHandle)), 0u) << s.screen_text();
  EXPECT_TRUE(has_text(s, 6, 35, "MAIN MENU", kBrightWhite, kGreen)) << "the last screen is gone";
  EXPECT_TRUE(prompt_below_the_screen(s));
}

// doscmd gives back the modes it found, whatever a program it ran made of
// them.
class DoscmdWayOut : public ::testing::Test {
 protected:
  Launch launch() const {
    Launch l;
    l.program = "doscmd";
    l.cwd = drive_.path();
    l.dosdrives = "C=" + drive_.str();
    return l;
  }
  ::testing::AssertionResult prompt_shown(PtySession& s) {
    if (!s.wait_until([&] { return s.screen_text().find("C:\\>") != std::string::npos; }))
      return ::testing::AssertionFailure() << "no prompt:\n" << s.screen_text();
    s.settle();
    return ::testing::AssertionSuccess();
  }
  TempDir drive_;
};

TEST_F(DoscmdWayOut, ACrashSignalGivesBackTheModesItFound) {
  PtySession s(launch());
  ASSERT_TRUE(prompt_shown(s));
  s.send("stty -echo -icanon\r");
  ASSERT_TRUE(s.wait_until([&] { return !same_modes(s.modes(), s.initial_modes()); }));
  s.settle();
  s.signal(SIGSEGV);
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(status->signal, SIGSEGV);
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes())) << "modes not given back";
  EXPECT_TRUE(s.cursor_visible());
}

// Uncaught, the exception ends doscmd through std::terminate.
TEST_F(DoscmdWayOut, AnUncaughtExceptionEndsWithStatusOneAndOneLine) {
  PtySession s(failing_allocation(launch()));
  ASSERT_TRUE(prompt_shown(s));
  s.signal(SIGUSR2);
  s.send("CD\r");
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << "still running:\n" << s.screen_text();
  EXPECT_EQ(status->code, 1);
  EXPECT_NE(s.screen_text().find("doscmd: " + std::string(kCannotHandle)), std::string::npos)
      << s.screen_text();
  EXPECT_TRUE(same_modes(s.modes(), s.initial_modes()));
}

}  // namespace
}  // namespace pk::e2e::flows
