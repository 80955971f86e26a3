// The keyboard around the shell-out: Ctrl-D at its prompt, keys typed before
// the prompt shows, and keys left over at EXIT. What is typed for the prompt
// goes to the prompt and never reaches a menu.

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

class ShellOutKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS"});
    world_.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
    session_ = world_.start();
    ASSERT_TRUE(main_menu_ready(s()));
  }

  PtySession& s() { return *session_; }

  // How many rows read exactly the text (trailing blanks aside).
  int rows_reading(std::string_view text) const {
    int rows = 0;
    for (int row = 1; row <= 25; ++row) {
      std::string line = session_->row_text(row);
      line.erase(line.find_last_not_of(' ') + 1);
      if (line == text) ++rows;
    }
    return rows;
  }

  // The cursor stands after the prompt, on a row of its own.
  ::testing::AssertionResult at_prompt() {
    if (!s().wait_until([&] {
          return s().row_text(s().cursor_row(), 1, 9) == "C:\\WORK> " && s().cursor_col() == 9;
        }))
      return ::testing::AssertionFailure() << "no prompt at the cursor:\n" << s().screen_text();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult shell_out() {
    s().send("4");
    if (auto shown = shows_anywhere(s(), "Type EXIT to return to Program"); !shown) return shown;
    return at_prompt();
  }

  // CD at the prompt prints the directory: the prompt reads and runs lines.
  ::testing::AssertionResult prompt_works() {
    const int before = rows_reading("C:\\WORK");
    s().send("CD\r");
    if (!s().wait_until([&] { return rows_reading("C:\\WORK") == before + 1; }))
      return ::testing::AssertionFailure() << "CD did not run:\n" << s().screen_text();
    return at_prompt();
  }

  // The main menu as EXIT leaves it, and nothing started from it: no
  // Create/Update (whose Enter on item 1 would write GO.BAT), no beep.
  ::testing::AssertionResult menu_untouched() {
    if (auto ready = main_menu_ready(s()); !ready) return ready;
    if (fs::exists(world_.work() / "GO.BAT"))
      return ::testing::AssertionFailure() << "a key reached the menu: GO.BAT was built";
    if (s().bells() != 0) return ::testing::AssertionFailure() << "a key reached the menu: a beep";
    return main_menu_ready(s());
  }

  World world_;
  std::unique_ptr<PtySession> session_;
};

TEST_F(ShellOutKeys, CtrlDEndsThePromptAndTheNextShellOutHasAWorkingPrompt) {
  ASSERT_TRUE(shell_out());
  s().send("\x04");
  ASSERT_TRUE(menu_untouched());
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(shell_out()) << "round " << round;
    ASSERT_TRUE(prompt_works()) << "round " << round;
    s().send(round == 0 ? "\x04" : "EXIT\r");
    ASSERT_TRUE(menu_untouched()) << "round " << round;
  }
  EXPECT_TRUE(exits_through_the_menu(s()));
}

// Typed at once with the choice, before the prompt shows: the lines go to
// the prompt, shown after it as typed, and Backspace edits them.
TEST_F(ShellOutKeys, KeysTypedBeforeThePromptShowsGoToThePrompt) {
  s().send("4CDX\x7f\r");
  ASSERT_TRUE(s().wait_until([&] { return rows_reading("C:\\WORK") == 1; })) << s().screen_text();
  ASSERT_TRUE(at_prompt());
  EXPECT_EQ(rows_reading("C:\\WORK>CD"), 1) << s().screen_text();
  ASSERT_TRUE(prompt_works());
  s().send("EXIT\r");
  ASSERT_TRUE(menu_untouched());
  EXPECT_TRUE(exits_through_the_menu(s()));
}

// EXIT among the keys typed ahead ends the prompt; the keys after it are
// dropped, not replayed into the menu.
TEST_F(ShellOutKeys, KeysTypedAheadAfterExitAreDropped) {
  s().send("4ECHO hiX\x7f>T.TXT\rEXIT\r\r\r1");
  ASSERT_TRUE(menu_untouched());
  EXPECT_EQ(file_bytes(world_.work() / "T.TXT"), "hi\r\n");
  EXPECT_TRUE(exits_through_the_menu(s()));
}

// An unfinished line typed ahead is the start of the prompt's line.
// Escape typed ahead cancels the line as at the prompt; it does not join the
// next character into an Alt key, which would change the command run.
TEST_F(ShellOutKeys, EscapeTypedAheadCancelsTheLineAndKeepsTheNextKey) {
  s().send("4ECHO A\x1b" "ECHO B>T.TXT\rEXIT\r");
  ASSERT_TRUE(menu_untouched());
  EXPECT_EQ(file_bytes(world_.work() / "T.TXT"), "B\r\n");
  EXPECT_TRUE(exits_through_the_menu(s()));
}

TEST_F(ShellOutKeys, AnUnfinishedLineTypedAheadIsCompletedAtThePrompt) {
  s().send("4C");
  ASSERT_TRUE(s().wait_until([&] { return s().row_text(s().cursor_row(), 1, 10) == "C:\\WORK>C "; }))
      << s().screen_text();
  s().send("D\r");
  ASSERT_TRUE(s().wait_until([&] { return rows_reading("C:\\WORK") == 1; })) << s().screen_text();
  ASSERT_TRUE(at_prompt());
  s().send("EXIT\r");
  ASSERT_TRUE(menu_untouched());
  EXPECT_TRUE(exits_through_the_menu(s()));
}

// Keys typed after EXIT, before the menu is back, were typed at the prompt.
TEST_F(ShellOutKeys, KeysLeftAtThePromptNeverReachTheMenu) {
  ASSERT_TRUE(shell_out());
  ASSERT_TRUE(prompt_works());
  s().send("EXIT\r\r\r1");
  ASSERT_TRUE(menu_untouched());
  EXPECT_TRUE(exits_through_the_menu(s()));
}

}  // namespace
}  // namespace pk::e2e::flows
