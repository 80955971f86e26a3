// The program in a terminal: the title screen and the main menu as drawn,
// the bar, refused keys, the shell-out, the ways out and the terminal it
// leaves behind, and a terminal too small for the screen.

#include <csignal>
#include <fstream>
#include <memory>

#include "e2e/pty_session.h"
#include "screen/colours.h"
#include "text/ascii.h"

namespace pk::e2e {
namespace {

struct Item {
  int row;
  const char* bar;         // number field and text, 30 characters
  const char* number;
  const char* text;
  const char* description; // row 20, column 12
};

const Item kItems[] = {
    {9, " 1  Create/Update GO.BAT File ", " 1  ", "Create/Update GO.BAT File",
     "  Select this option to create or update the GO.BAT File  "},
    {11, " 2  Setup/Configuration       ", " 2  ", "Setup/Configuration",
     "   Select this option to setup & configure the program    "},
    {13, " 3  On-line Help Guide        ", " 3  ", "On-line Help Guide",
     "        Select this option to obtain on-line help         "},
    {15, " 4  Shell to DOS              ", " 4  ", "Shell to DOS",
     "    Select this option to temporarily shell out to DOS    "},
    {17, " 5  EXIT the Program          ", " 5  ", "EXIT the Program",
     "          Select this option to exit the program          "},
};

// The width of the plain items' texts while an item is highlighted.
std::size_t plain_width(int highlighted) {
  constexpr std::size_t kWidths[] = {32, 35, 36, 37, 37};
  return kWidths[highlighted - 1];
}


template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

using namespace screen::colour;

class MainMenuInTerminal : public ::testing::Test {
 protected:
  // A drive C: of its own, started in its root; with settings, so that the
  // IMPORTANT NOTICE does not come first.
  void start(bool with_settings = true, int rows = 25, int cols = 80) {
    if (with_settings) std::ofstream(drive_.path() / "PATHKITE.SET") << "LD\r\nC:\\NU\r\nC\r\n";
    Launch launch;
    launch.cwd = drive_.path();
    launch.dosdrives = "C=" + drive_.path().string();
    launch.rows = rows;
    launch.cols = cols;
    session_ = std::make_unique<PtySession>(launch);
  }

  PtySession& session() { return *session_; }

  bool bar_shown_on(int item) {
    return session_->wait_until([&] { return bar_on(item); });
  }

  // Every item and the description as the menu draws them with item
  // highlighted.
  ::testing::AssertionResult bar_on(int highlighted) {
    for (int i = 1; i <= 5; ++i) {
      const Item& item = kItems[i - 1];
      ::testing::AssertionResult drawn =
          i == highlighted
              ? has_text(*session_, item.row, 25, item.bar, kYellow, kRed)
              : has_text(*session_, item.row, 25, item.number, kYellow, kGreen);
      if (drawn && i != highlighted)
        drawn = has_text(*session_, item.row, 29, text::padded(item.text, plain_width(highlighted)),
                         kBlue, kGreen);
      if (!drawn) return drawn;
    }
    return has_text(*session_, 20, 12, kItems[highlighted - 1].description, kLightGreen,
                    kGreen);
  }

  ::testing::AssertionResult menu_ready() {
    if (!session_->wait_for_text(7, 35, "MAIN MENU") || !bar_shown_on(1))
      return ::testing::AssertionFailure() << "no main menu:\n" << session_->screen_text();
    // The rest of the screen comes in the same write.
    session_->settle();
    return ::testing::AssertionSuccess();
  }

  // The terminal as a shell finds it again: modes as before, cursor shown.
  ::testing::AssertionResult terminal_restored() {
    if (!same_modes(session_->modes(), session_->initial_modes()))
      return ::testing::AssertionFailure() << "terminal modes not restored";
    if (!session_->cursor_visible()) return ::testing::AssertionFailure() << "cursor hidden";
    return ::testing::AssertionSuccess();
  }

  TempDir drive_;
  std::unique_ptr<PtySession> session_;
};

TEST_F(MainMenuInTerminal, ShowsTheTitleThePanelAndTheMenu) {
  start();
  ASSERT_TRUE(menu_ready());
  PtySession& s = session();
  EXPECT_TRUE(has_text(s, 3, 30, "THE PATHKITE PROGRAM", kBrightWhite, kBlue));
  EXPECT_TRUE(has_text(s, 7, 35, "MAIN MENU", kBrightWhite, kGreen));
  EXPECT_TRUE(bar_on(1));
  // The panel's frame: yellow half blocks at top and bottom, full blocks at
  // the sides, green inside.
  EXPECT_TRUE(has_text(s, 5, 10, std::string(62, '\xdc'), kYellow, kBlue));
  EXPECT_TRUE(has_text(s, 22, 10, std::string(62, '\xdf'), kYellow, kBlue));
  for (int row = 6; row <= 21; ++row) {
    EXPECT_TRUE(has_text(s, row, 10, "\xdb", kYellow, kBlue));
    EXPECT_TRUE(has_text(s, row, 71, "\xdb", kYellow, kBlue));
  }
  EXPECT_TRUE(has_text(s, 6, 11, std::string(60, '\xdb'), kGreen, kBlue));
  // Nothing below the panel but the blue screen.
  for (int row = 23; row <= 25; ++row)
    EXPECT_TRUE(has_text(s, row, 1, std::string(80, ' '), kBrightWhite, kBlue));
  EXPECT_FALSE(s.cursor_visible());
}

// The menu redraws its model on every pass; the terminal gets only changes.
TEST_F(MainMenuInTerminal, AnIdleMenuWritesNothingToTheTerminal) {
  start();
  ASSERT_TRUE(menu_ready());
  const std::size_t drawn = session().bytes_read();
  session().wait_until([] { return false; }, 300ms);
  EXPECT_EQ(session().bytes_read(), drawn);
}

struct BarCase {
  const char* name;
  std::vector<std::string_view> keys;
  int item;
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class MainMenuBar : public MainMenuInTerminal, public ::testing::WithParamInterface<BarCase> {};

TEST_P(MainMenuBar, MovesAndWraps) {
  start();
  ASSERT_TRUE(menu_ready());
  for (std::string_view key : GetParam().keys) session().send(key);
  EXPECT_TRUE(bar_shown_on(GetParam().item)) << bar_on(GetParam().item) << "\n"
                                              << session().screen_text();
  EXPECT_EQ(session().bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MainMenuBar,
    ::testing::Values(BarCase{"DownOnce", {send::kDown}, 2},
                      BarCase{"UpFromTheFirstWrapsToTheLast", {send::kUp}, 5},
                      BarCase{"DownFromTheLastWrapsToTheFirst",
                              {send::kUp, send::kDown}, 1},
                      BarCase{"FromFourToFiveLeavesNoTrace",
                              {send::kDown, send::kDown, send::kDown, send::kDown}, 5},
                      BarCase{"SsThreeArrows", {"\x1bOB", "\x1bOB", "\x1bOA"}, 2},
                      // Shift leaves an arrow the plain key.
                      BarCase{"ShiftedArrow", {"\x1b[1;2B"}, 2},
                      BarCase{"RxvtShiftedArrow", {"\x1b[b"}, 2}),
    case_name<BarCase>);

class MainMenuRefusedKey : public MainMenuInTerminal,
                           public ::testing::WithParamInterface<std::string_view> {};

// The two-tone error beep is one bell on the terminal; nothing else happens.
TEST_P(MainMenuRefusedKey, RingsTheBellOnceAndChangesNothing) {
  start();
  ASSERT_TRUE(menu_ready());
  session().send(send::kDown);
  ASSERT_TRUE(bar_shown_on(2));
  session().send(GetParam());
  ASSERT_TRUE(session().wait_until([&] { return session().bells() > 0; }))
      << "no bell for the key";
  session().settle();
  EXPECT_EQ(session().bells(), 1);
  EXPECT_TRUE(bar_on(2));
  EXPECT_FALSE(session().wait_exit(200ms)) << "the program ended";
}

INSTANTIATE_TEST_SUITE_P(Keys, MainMenuRefusedKey,
                         ::testing::Values("6", "0", "x", "\x03" /* Ctrl-C */, send::kHome,
                                           send::kEnd, send::kF1, send::kEscape,
                                           // Alt+5, Alt+3, Alt+Enter: one key each
                                           "\x1b" "5", "\x1b" "3", "\x1b\r",
                                           // Ctrl+Down, Alt+Down, Shift+Tab
                                           "\x1b[1;5B", "\x1b[1;3B", "\x1b[Z",
                                           // rxvt: Alt+Up, Ctrl+Down
                                           "\x1b\x1b[A", "\x1bOb"));

struct ExitCase {
  const char* name;
  std::vector<std::string_view> keys;
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class MainMenuExit : public MainMenuInTerminal, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MainMenuExit, EndsWithTheMenuLeftAndThePromptAtTheBottom) {
  start();
  ASSERT_TRUE(menu_ready());
  for (std::string_view key : GetParam().keys) session().send(key);
  const std::optional<ExitStatus> status = session().wait_exit();
  ASSERT_TRUE(status) << "still running:\n" << session().screen_text();
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(session().cursor_row(), 25);
  EXPECT_EQ(session().cursor_col(), 1);
  EXPECT_TRUE(terminal_restored());
  // The last screen stays: no alternate screen, nothing cleared.
  EXPECT_TRUE(has_text(session(), 3, 30, "THE PATHKITE PROGRAM", kBrightWhite, kBlue));
  EXPECT_TRUE(has_text(session(), 7, 35, "MAIN MENU", kBrightWhite, kGreen));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MainMenuExit,
    ::testing::Values(ExitCase{"DigitFive", {"5"}},
                      ExitCase{"EnterOnTheLastItem", {send::kUp, send::kEnter}}),
    case_name<ExitCase>);

class MainMenuSignal : public MainMenuInTerminal, public ::testing::WithParamInterface<int> {};

TEST_P(MainMenuSignal, EndsTheProgramWithTheTerminalRestored) {
  start();
  ASSERT_TRUE(menu_ready());
  session().signal(GetParam());
  const std::optional<ExitStatus> status = session().wait_exit();
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(status->signal, 0) << "killed rather than ended";
  EXPECT_EQ(status->code, 128 + GetParam());
  EXPECT_TRUE(terminal_restored());
  // The shell's prompt comes below the screen, as after the exit item.
  EXPECT_EQ(session().cursor_row(), 25);
  EXPECT_EQ(session().cursor_col(), 1);
}

INSTANTIATE_TEST_SUITE_P(Termination, MainMenuSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST_F(MainMenuInTerminal, ShellOutRunsAPromptAndEXITComesBackToTheMenu) {
  start();
  ASSERT_TRUE(menu_ready());
  session().send(send::kDown);
  ASSERT_TRUE(bar_shown_on(2));
  session().send("4");
  const auto screen_holds = [&](std::string_view text) {
    return session().screen_text().find(text) != std::string::npos;
  };
  ASSERT_TRUE(session().wait_until([&] { return screen_holds("Type EXIT to return to Program"); }))
      << session().screen_text();
  ASSERT_TRUE(session().wait_until([&] { return screen_holds("C:\\>"); }))
      << session().screen_text();
  EXPECT_TRUE(session().cursor_visible()) << "cursor hidden at the prompt";

  session().send("EXIT\r");
  ASSERT_TRUE(menu_ready());
  EXPECT_FALSE(session().cursor_visible());
  session().send("5");
  ASSERT_TRUE(session().wait_exit());
  EXPECT_TRUE(terminal_restored());
}

TEST_F(MainMenuInTerminal, WithoutSettingsTheNoticeComesFirst) {
  start(false);
  ASSERT_TRUE(session().wait_for_text(8, 32, "IMPORTANT NOTICE")) << session().screen_text();
  EXPECT_TRUE(has_text(session(), 20, 27, "Press any key to continue.", kLightGreen, kBlue));
  EXPECT_TRUE(session().wait_until([&] { return session().bells() == 1; }))
      << "the notice's tone";
  session().send(" ");
  EXPECT_TRUE(menu_ready());
}

TEST_F(MainMenuInTerminal, ATooSmallTerminalShowsAMessageUntilEnlarged) {
  start(true, 20, 70);
  ASSERT_TRUE(session().wait_for_text(
      1, 1, "Please enlarge the terminal to at least 80 x 25 (now 70 x 20)"))
      << session().screen_text();
  session().resize(25, 80);
  ASSERT_TRUE(menu_ready());

  // The model lives on behind the message: the bar is where it was.
  session().send(send::kDown);
  ASSERT_TRUE(bar_shown_on(2));
  session().resize(24, 80);
  ASSERT_TRUE(session().wait_for_text(
      1, 1, "Please enlarge the terminal to at least 80 x 25 (now 80 x 24)"));
  session().resize(30, 100);
  ASSERT_TRUE(bar_shown_on(2));
  EXPECT_TRUE(has_text(session(), 3, 30, "THE PATHKITE PROGRAM", kBrightWhite, kBlue));
}

class WithoutATerminal : public ::testing::TestWithParam<std::optional<std::string>> {};

// A terminal type that cannot position the cursor: a message on standard
// error and status 2, before anything is drawn.
TEST_P(WithoutATerminal, TheProgramSaysSoAndEndsWithStatusTwo) {
  TempDir drive;
  Launch launch;
  launch.cwd = drive.path();
  launch.dosdrives = "C=" + drive.path().string();
  launch.env = {{"TERM", GetParam()}};
  PtySession session(launch);
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 2);
  EXPECT_NE(session.screen_text().find("cursor"), std::string::npos) << session.screen_text();
  EXPECT_EQ(session.screen_text().find("THE PATHKITE PROGRAM"), std::string::npos);
  EXPECT_TRUE(same_modes(session.modes(), session.initial_modes()));
}

TEST(WithoutATerminalInput, TheProgramSaysSoAndEndsWithStatusTwo) {
  TempDir drive;
  Launch launch;
  launch.program = "/bin/sh";
  launch.args = {"-c", "exec '" PK_BUILD_DIR "/pathkite' </dev/null"};
  launch.cwd = drive.path();
  launch.dosdrives = "C=" + drive.path().string();
  PtySession session(launch);
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 2);
  EXPECT_NE(session.screen_text().find("must be a terminal"), std::string::npos)
      << session.screen_text();
}

INSTANTIATE_TEST_SUITE_P(Term, WithoutATerminal,
                         ::testing::Values(std::nullopt, std::optional<std::string>("dumb"),
                                           std::optional<std::string>("")));

}  // namespace
}  // namespace pk::e2e
