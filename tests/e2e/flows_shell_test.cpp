// The product at work: a GO.BAT built from the menu, then the shell-out,
// where GO NAME changes drive and directory, and EXIT back to the menu; the
// program goes on where GO went.

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

// The rows of the screen that read exactly the text (trailing blanks
// aside), top to bottom.
std::vector<int> rows_reading(const PtySession& s, std::string_view text) {
  std::vector<int> rows;
  for (int row = 1; row <= 25; ++row) {
    std::string line = s.row_text(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line == text) rows.push_back(row);
  }
  return rows;
}

class ShellOutWithGo : public ::testing::Test {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS/MEMOS", "MEMOS", "Müller"});
    World::make_dirs(world_.c(), {"WORK/MEMOS"});
    // D: first, so its directories win over C:'s of the same name.
    world_.save_settings("LD\r\nT:\\BIN\r\nDC\r\n");
    session_ = world_.start();
    ASSERT_TRUE(main_menu_ready(s()));
    s().send("1");
    ASSERT_TRUE(shows(s(), 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
    s().send(" ");
    ASSERT_TRUE(main_menu_ready(s()));
  }

  PtySession& s() { return *session_; }

  // Types a line at the prompt, waits for its echo, sends Enter and waits
  // until the cursor stands after the next prompt, on a row of its own.
  ::testing::AssertionResult at_prompt(std::string_view line, std::string_view next_prompt) {
    s().send(line);
    const std::string echoed = prompt_ + std::string(line);
    if (!s().wait_until([&] { return prompt_row() == echoed; }))
      return ::testing::AssertionFailure() << "no echo of " << line << ":\n" << s().screen_text();
    s().send("\r");
    return prompt_shown(next_prompt);
  }

  ::testing::AssertionResult prompt_shown(std::string_view prompt) {
    if (!s().wait_until([&] {
          return prompt_row() == prompt &&
                 s().cursor_col() == static_cast<int>(prompt.size()) + 1;
        }))
      return ::testing::AssertionFailure() << "no prompt " << prompt << " at the cursor:\n"
                                           << s().screen_text();
    prompt_ = prompt;
    return ::testing::AssertionSuccess();
  }

  // The cursor's row, without trailing blanks.
  std::string prompt_row() {
    std::string line = s().row_text(s().cursor_row());
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }

  ::testing::AssertionResult shell_out_to(std::string_view prompt) {
    s().send("4");
    if (auto shown = shows_anywhere(s(), "Type EXIT to return to Program"); !shown) return shown;
    return prompt_shown(prompt);
  }

  World world_;
  std::unique_ptr<PtySession> session_;
  std::string prompt_;  // the last prompt seen
};

TEST_F(ShellOutWithGo, GoChangesDriveAndDirectoryAndTheProgramStaysThere) {
  ASSERT_TRUE(shell_out_to("C:\\WORK>"));
  ASSERT_TRUE(at_prompt("GO MEMOS", "D:\\DOCS\\MEMOS>"));
  ASSERT_TRUE(at_prompt("CD", "D:\\DOCS\\MEMOS>CD"));
  s().settle();
  EXPECT_EQ(rows_reading(s(), "D:\\DOCS\\MEMOS").size(), 1u) << s().screen_text();

  s().send("EXIT\r");
  ASSERT_TRUE(main_menu_ready(s()));

  // The program was not taken back: the next shell-out starts where GO went.
  ASSERT_TRUE(shell_out_to("D:\\DOCS\\MEMOS>"));
  s().send("EXIT\r");
  ASSERT_TRUE(main_menu_ready(s()));
  EXPECT_TRUE(exits_through_the_menu(s()));
}

TEST_F(ShellOutWithGo, GoAloneAnUnknownNameTheRootAndALaterBuild) {
  ASSERT_TRUE(shell_out_to("C:\\WORK>"));
  ASSERT_TRUE(at_prompt("GO", "C:\\WORK>"));
  // An empty line, the reminder, an empty line.
  const std::vector<int> typed = rows_reading(s(), "C:\\WORK>GO");
  ASSERT_EQ(typed.size(), 1u) << s().screen_text();
  EXPECT_EQ(s().row_text(typed[0] + 1), std::string(80, ' ')) << s().screen_text();
  EXPECT_EQ(s().row_text(typed[0] + 2, 1, 21), "SYNTAX: GO directory ") << s().screen_text();
  EXPECT_EQ(s().row_text(typed[0] + 3), std::string(80, ' ')) << s().screen_text();

  ASSERT_TRUE(at_prompt("go nowhere", "C:\\WORK>"));
  EXPECT_EQ(rows_reading(s(), "Label not found").size(), 1u) << s().screen_text();
  // The name is matched without regard to case; the first of three wins.
  ASSERT_TRUE(at_prompt("go memos", "D:\\DOCS\\MEMOS>"));
  // C: kept its own current directory.
  ASSERT_TRUE(at_prompt("C:", "C:\\WORK>"));
  ASSERT_TRUE(at_prompt("GO \\", "D:\\>"));
  ASSERT_TRUE(at_prompt("C:", "C:\\WORK>"));
  s().send("EXIT\r");
  ASSERT_TRUE(main_menu_ready(s()));

  // A new build from here still writes into the start-up directory.
  const std::string built = file_bytes(world_.work() / "GO.BAT");
  ASSERT_TRUE(shell_out_to("C:\\WORK>"));
  ASSERT_TRUE(at_prompt("GO MEMOS", "D:\\DOCS\\MEMOS>"));
  s().send("EXIT\r");
  ASSERT_TRUE(main_menu_ready(s()));
  fs::remove(world_.work() / "GO.BAT");
  s().send("1");
  ASSERT_TRUE(shows(s(), 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), built);
  // The pre-check's probe file was made where the program stood, and is gone.
  EXPECT_TRUE(fs::is_empty(world_.d() / "DOCS" / "MEMOS"));
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
  s().send(" ");
  ASSERT_TRUE(main_menu_ready(s()));
  EXPECT_TRUE(exits_through_the_menu(s()));
}

// A host name outside ASCII: typed as the terminal sends it (UTF-8), shown
// in its code page 437 glyph, and reached by GO.
TEST_F(ShellOutWithGo, GoReachesADirectoryWhoseNameIsNotAscii) {
  ASSERT_TRUE(shell_out_to("C:\\WORK>"));
  s().send("GO Müller");
  ASSERT_TRUE(s().wait_until([&] { return prompt_row() == "C:\\WORK>GO M\x81ller"; }))
      << s().screen_text();
  s().send("\r");
  ASSERT_TRUE(prompt_shown("D:\\M\x81ller>"));
  s().send("EXIT\r");
  ASSERT_TRUE(main_menu_ready(s()));
  EXPECT_TRUE(exits_through_the_menu(s()));
}

// Ctrl-C at the prompt is the interpreter's: it drops a typed line and
// stops a running program, and the program behind the shell-out goes on.
TEST_F(ShellOutWithGo, CtrlCCancelsALineAndARunningProgramButNotTheShellOut) {
  ASSERT_TRUE(shell_out_to("C:\\WORK>"));
  s().send("GO MEMOS");
  ASSERT_TRUE(s().wait_until([&] { return prompt_row() == "C:\\WORK>GO MEMOS"; }))
      << s().screen_text();
  s().send("\x03");
  s().send("CD\r");
  ASSERT_TRUE(s().wait_until([&] { return rows_reading(s(), "C:\\WORK").size() == 1; }))
      << "the cancelled line ran, or CD did not:\n" << s().screen_text();
  ASSERT_TRUE(prompt_shown("C:\\WORK>"));

  s().send("sleep 30");
  ASSERT_TRUE(s().wait_until([&] { return prompt_row() == "C:\\WORK>sleep 30"; }));
  s().send("\r");
  s().settle();
  s().send("\x03");
  ASSERT_TRUE(prompt_shown("C:\\WORK>")) << "the host program was not stopped";
  ASSERT_TRUE(at_prompt("GO MEMOS", "D:\\DOCS\\MEMOS>"));
  s().send("EXIT\r");
  ASSERT_TRUE(main_menu_ready(s()));
  EXPECT_TRUE(exits_through_the_menu(s()));
}

// A batch file that loops for ever at the prompt: Ctrl-C ends it and the
// prompt goes on; a signal ends the whole program in order.
class ShellOutWithALoop : public ShellOutWithGo {
 protected:
  void start_the_loop() {
    write_bytes(world_.work() / "LOOP.BAT", "@ECHO OFF\r\nECHO looping\r\n:A\r\nGOTO A\r\n");
    ASSERT_TRUE(shell_out_to("C:\\WORK>"));
    s().send("LOOP\r");
    ASSERT_TRUE(shows_anywhere(s(), "looping"));
  }
};

TEST_F(ShellOutWithALoop, CtrlCEndsTheBatchFileAndThePromptGoesOn) {
  start_the_loop();
  s().send("\x03");
  ASSERT_TRUE(prompt_shown("C:\\WORK>")) << "the batch file did not stop";
  ASSERT_TRUE(at_prompt("GO MEMOS", "D:\\DOCS\\MEMOS>"));
  s().send("EXIT\r");
  ASSERT_TRUE(main_menu_ready(s()));
  EXPECT_TRUE(exits_through_the_menu(s()));
}

TEST_F(ShellOutWithALoop, ATerminationSignalEndsTheProgramWithTheTerminalRestored) {
  start_the_loop();
  s().signal(SIGTERM);
  const std::optional<ExitStatus> status = s().wait_exit();
  ASSERT_TRUE(status) << "the program did not end:\n" << s().screen_text();
  EXPECT_EQ(status->code, 128 + SIGTERM);
  EXPECT_TRUE(terminal_restored(s()));
}

}  // namespace
}  // namespace pk::e2e::flows
