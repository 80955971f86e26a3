// go's chooser in a real shell in a pseudo-terminal, as a user works it:
// typing narrows the list, Down moves the bar, a resize redraws it, Enter
// goes where the bar is and the shell's screen comes back; Escape leaves
// the directory as it was; a name that no label carries opens it with the
// name typed. With standard input and error on pipes no chooser ever opens.

#include <filesystem>
#include <string>

#include "e2e/flows_support.h"
#include "e2e/pty_session.h"
#include "support/go_bat_text.h"

namespace pk::e2e {
namespace {

namespace fs = std::filesystem;

// Numbers of the sixteen text-mode colours, where adding 8 gives the bright form: yellow is 6 + 8
// = 14, bright white 7 + 8 = 15.
constexpr int kBlue = 1;
constexpr int kRed = 4;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;

std::string block(std::string_view label, std::string_view path) { return test::go_bat_block(label, 'C', path); }

// Runs each test once per shell; the parameter is the shell's name, which picks its arguments,
// set-up line and status variable.
class GoChooser : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    for (const char* dir : {"PK", "A/SRC", "PROJ/SERVER/SRC", "PROJ/SRCLIB", "DOCS"}) fs::create_directories(c() / dir);
    // The counts in the tests come from these six blocks: src is found in three (SRC twice,
    // SRCLIB), doc in one, and serv in two, the label SERVER and the path \PROJ\SERVER\SRC.
    test::write_host_file(c() / "PK/GO.BAT",
                          test::go_bat_text(block("SRC", "\\A\\SRC") + block("PROJ", "\\PROJ") +
                                            block("SERVER", "\\PROJ\\SERVER") + block("SRC", "\\PROJ\\SERVER\\SRC") +
                                            block("SRCLIB", "\\PROJ\\SRCLIB") + block("DOCS", "\\DOCS")));
    Launch launch;
    // env finds the shell by name on the PATH, so no test depends on where it is installed.
    launch.program = "/usr/bin/env";
    launch.cwd = c() / "PK";
    launch.dosdrives = "C=" + c().string();
    launch.env = {{"HOME", home_.str()}, {"XDG_CONFIG_HOME", (home_.path() / ".config").string()},
                  {"LANG", "C.UTF-8"},   {"LC_ALL", "C.UTF-8"},
                  {"PS1", "$ "},         {"fish_greeting", ""},
                  {"TERM", "xterm"}};
    const std::string pk = (fs::path(PK_BUILD_DIR) / "pathkite").string();
    // The options for each shell skip the user's start-up files, and -i makes it interactive.
    if (shell() == "bash") launch.args = {"bash", "--norc", "--noprofile", "-i"};
    if (shell() == "zsh") launch.args = {"zsh", "-f", "-i"};
    if (shell() == "fish") launch.args = {"fish", "--no-config", "-i"};
    session_ = std::make_unique<PtySession>(launch);
    const std::string init = pk + " --init " + shell() + " --dir " + (c() / "PK").string();
    if (shell() == "fish") {
      s().send(init + " | source\r");
    } else {
      // The double quotes keep the line breaks of the printed code. Nothing is awaited here; what
      // a test sends next waits in the terminal until the shell reads it.
      s().send("eval \"$(" + init + ")\"\r");
    }
  }

  const std::string& shell() const { return GetParam(); }
  fs::path c() const { return world_.path() / "c"; }
  PtySession& s() { return *session_; }

  ::testing::AssertionResult shows(std::string_view text) { return flows::shows_anywhere(s(), text); }
  ::testing::AssertionResult status_and_place(int step, int status, const fs::path& dir) {
    // Must be the first command after the one being checked, as every command replaces the status.
    // The echoed input cannot pass for the answer: it shows [1:$?:$PWD], while the wait is for
    // something like [1:0:/]. The step number tells one answer from another.
    const std::string code = shell() == "fish" ? "$status" : "$?";
    s().send("echo \"[" + std::to_string(step) + ":" + code + ":$PWD]\"\r");
    return shows("[" + std::to_string(step) + ":" + std::to_string(status) + ":" + dir.string() + "]");
  }
  // The count below the list, "2 of 3".
  bool count_shows(std::string_view count) {
    // The blank in front keeps a count such as "12 of 3" from passing for "2 of 3".
    return s().wait_until([&] { return s().row_text(23).ends_with(" " + std::string(count) + " "); });
  }
  ::testing::AssertionResult chooser_up() {
    if (s().wait_for_text(3, 30, "THE PATHKITE PROGRAM")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no chooser:\n" << s().screen_text();
  }

  ::testing::AssertionResult chooser_gone() {
    // Call it only after chooser_up(): before the chooser has opened, the title is missing as well
    // and this would succeed at once.
    if (s().wait_until([&] { return s().screen_text().find("THE PATHKITE PROGRAM") == std::string::npos; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the chooser stays:\n" << s().screen_text();
  }

  TempDir world_;
  TempDir home_;
  // Declared last, so the session is destroyed before the directories its shell works in.
  std::unique_ptr<PtySession> session_;
};

TEST_P(GoChooser, TypingNarrowsDownMovesEnterGoesAndTheShellScreenComesBack) {
  s().send("cd / && echo SHELL-SCREEN-MARK\r");
  ASSERT_TRUE(shows("SHELL-SCREEN-MARK"));
  s().send("go -i\r");
  ASSERT_TRUE(chooser_up());
  EXPECT_TRUE(has_text(s(), 3, 30, "THE PATHKITE PROGRAM", kBrightWhite, kBlue));
  EXPECT_TRUE(count_shows("1 of 6")) << s().screen_text();
  s().send("src");
  ASSERT_TRUE(count_shows("1 of 3")) << s().screen_text();
  // Equal labels first, in GO.BAT's order, then one that starts with it;
  // the bar on the first, its label brighter.
  EXPECT_TRUE(has_text(s(), 7, 3, "C:\\A\\", kYellow, kRed)) << s().screen_text();
  EXPECT_TRUE(has_text(s(), 7, 8, "SRC", kBrightWhite, kRed)) << s().screen_text();
  EXPECT_NE(s().row_text(8).find("C:\\PROJ\\SERVER\\SRC"), std::string::npos) << s().screen_text();
  EXPECT_NE(s().row_text(9).find("C:\\PROJ\\SRCLIB"), std::string::npos) << s().screen_text();
  s().send(send::kDown);
  ASSERT_TRUE(count_shows("2 of 3")) << s().screen_text();
  EXPECT_TRUE(has_text(s(), 8, 3, "C:\\PROJ\\SERVER\\", kYellow, kRed)) << s().screen_text();
  // Too small, the terminal is asked to grow; large again, all is back.
  s().resize(20, 70);
  ASSERT_TRUE(shows("Please enlarge the terminal"));
  s().resize(25, 80);
  // Both the typed filter and the bar's place must survive the resize: still three entries, the
  // second chosen.
  ASSERT_TRUE(count_shows("2 of 3")) << s().screen_text();
  EXPECT_TRUE(has_text(s(), 8, 3, "C:\\PROJ\\SERVER\\", kYellow, kRed)) << s().screen_text();
  s().send(send::kEnter);
  ASSERT_TRUE(chooser_gone());
  EXPECT_TRUE(shows("SHELL-SCREEN-MARK"));
  ASSERT_TRUE(status_and_place(1, 0, c() / "PROJ/SERVER/SRC"));
}

TEST_P(GoChooser, EscapeLeavesTheDirectoryAsItWas) {
  s().send("cd / && go -i doc\r");
  ASSERT_TRUE(chooser_up());
  ASSERT_TRUE(count_shows("1 of 1")) << s().screen_text();
  s().send(send::kEscape);
  ASSERT_TRUE(chooser_gone());
  // Leaving by Escape gives status 1, so a script can tell it from a jump.
  ASSERT_TRUE(status_and_place(1, 1, "/"));
}

TEST_P(GoChooser, ANameThatNoLabelCarriesOpensItWithTheNameTyped) {
  s().send("cd / && go serv\r");
  ASSERT_TRUE(chooser_up());
  ASSERT_TRUE(s().wait_for_text(5, 4, "Go to: serv")) << s().screen_text();
  ASSERT_TRUE(count_shows("1 of 2")) << s().screen_text();
  // Enter takes the first of the two, the one whose label starts with what was typed.
  s().send(send::kEnter);
  ASSERT_TRUE(chooser_gone());
  ASSERT_TRUE(status_and_place(1, 0, c() / "PROJ/SERVER"));
  EXPECT_TRUE(shows("No label serv"));
}

TEST_P(GoChooser, NeverOpensWithStandardInputAndErrorOnPipes) {
  s().send("cd /\r");
  s().send("echo | go serv 2>&1 | cat; echo | go -i 2>&1 | cat; echo done-piped\r");
  // The line break in front demands the word at the start of a row; the echoed command holds it
  // further along and does not match.
  ASSERT_TRUE(s().wait_until([&] { return s().screen_text().find("\ndone-piped") != std::string::npos; }))
      << s().screen_text();
  EXPECT_TRUE(shows("Label not found"));
  EXPECT_TRUE(shows("  SERVER"));
  EXPECT_TRUE(shows("the chooser needs a terminal"));
  EXPECT_EQ(s().screen_text().find("THE PATHKITE PROGRAM"), std::string::npos) << s().screen_text();
  // The 0 is the status of the last echo on that line, not of either go; what counts here is that
  // the directory is still /.
  ASSERT_TRUE(status_and_place(1, 0, "/"));
}

// The shell's name ends each test's name; gtest accepts only letters, digits and underscores
// there, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Shells, GoChooser, ::testing::Values("bash", "zsh", "fish"),
                         [](const ::testing::TestParamInfo<std::string>& shell) { return shell.param; });

}  // namespace
}  // namespace pk::e2e
