// The go command in real bash, zsh and fish, each in a pseudo-terminal:
// the one-line set-up, jumps and pwd, go alone, unknown and hostile names,
// names with a blank and outside ASCII, completion by Tab, and the drive
// table recorded at the scan against a changed one in force.

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/flows_support.h"
#include "e2e/pty_session.h"
#include "support/go_bat_text.h"

namespace pk::e2e {
namespace {

namespace fs = std::filesystem;

using test::go_bat_block;


bool holds_a_file_named_pwn(const fs::path& dir);

std::string pathkite() { return (fs::path(PK_BUILD_DIR) / "pathkite").string(); }

class GoInShell : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    for (const char* dir : {"PK", "DOS", "WP51/MEMOS", "MY TOOLS", "M\xc3\xbcller"}) fs::create_directories(c() / dir);
    fs::create_directories(d1() / "DATA");
    fs::create_directories(d2() / "DATA");
    fs::create_directories(home_.path() / ".config");
    test::write_host_file(c() / "PK/GO.BAT",
                          test::go_bat_text(go_bat_block("DOS", 'C', "\\DOS") + go_bat_block("MEMOS", 'C', "\\WP51\\MEMOS") +
                                            go_bat_block("MY TOOLS", 'C', "\\MY TOOLS") +
                                            go_bat_block("M\x81ller", 'C', "\\M\x81LLER") +
                                            go_bat_block("DATA", 'D', "\\DATA")));
    // The scan saw D: on d1; the table in force now puts it on d2.
    test::write_host_file(c() / "PK/PATHKITE.DRV", "; drives\r\nC=" + c().string() + "\r\nD=" + d1().string() + "\r\n");

    Launch launch;
    launch.program = "/usr/bin/env";
    launch.cwd = c() / "PK";
    launch.rows = 60;
    launch.cols = 250;
    launch.dosdrives = "C=" + c().string() + ";D=" + d2().string();
    // The most recent Create/Update, as the note of the go command has it.
    note(c() / "PK");
    launch.env = {{"HOME", home_.str()}, {"XDG_CONFIG_HOME", (home_.path() / ".config").string()},
                  {"XDG_STATE_HOME", state().string()},
                  {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"PS1", "$ "}, {"fish_greeting", ""}};
    if (shell() == "bash") launch.args = {"bash", "--norc", "--noprofile", "-i"};
    if (shell() == "zsh") launch.args = {"zsh", "-f", "-i"};
    if (shell() == "fish") launch.args = {"fish", "--no-config", "-i"};
    session_ = std::make_unique<PtySession>(launch);
  }

  const std::string& shell() const { return GetParam(); }
  fs::path state() const { return home_.path() / "state"; }
  void note(const fs::path& dir) const { test::write_host_file(state() / "pathkite/go-bat-directory", dir.string() + "\n"); }
  fs::path c() const { return world_.path() / "c"; }
  fs::path d1() const { return world_.path() / "d1"; }
  fs::path d2() const { return world_.path() / "d2"; }
  PtySession& s() { return *session_; }

  ::testing::AssertionResult shows(std::string_view text) { return flows::shows_anywhere(s(), text); }

  // Runs a line, then prints its step number, status and directory.
  ::testing::AssertionResult run(std::string_view line, int step, int status, const fs::path& dir) {
    const std::string code = shell() == "fish" ? "$status" : "$?";
    s().send(std::string(line) + "; echo \"[" + std::to_string(step) + ":" + code + ":$PWD]\"\r");
    return shows("[" + std::to_string(step) + ":" + std::to_string(status) + ":" + dir.string() + "]");
  }

  void set_up_line(const std::string& options = "") {
    const std::string init = pathkite() + " --init " + shell() + options;
    if (shell() == "bash") s().send("eval \"$(" + init + ")\"\r");
    if (shell() == "zsh") s().send("autoload -Uz compinit && compinit -u -D; eval \"$(" + init + ")\"\r");
    if (shell() == "fish") s().send(init + " | source\r");
  }

  TempDir world_;
  TempDir home_;
  std::unique_ptr<PtySession> session_;
};

TEST_P(GoInShell, JumpsAndSaysWhatIsWrong) {
  set_up_line();
  const fs::path pk = c() / "PK";
  ASSERT_TRUE(run("cd /", 1, 0, "/"));
  ASSERT_TRUE(run("go memos", 2, 0, c() / "WP51/MEMOS"));
  ASSERT_TRUE(run("go \"MY TOOLS\"", 3, 0, c() / "MY TOOLS"));
  ASSERT_TRUE(run("go m\xc3\xbcller", 4, 0, c() / "M\xc3\xbcller"));
  ASSERT_TRUE(run("go nosuch", 5, 1, c() / "M\xc3\xbcller"));
  EXPECT_TRUE(shows("Label not found"));
  ASSERT_TRUE(run("cd " + pk.string(), 6, 0, pk));
  // Hostile names are names that no block carries, nothing more.
  ASSERT_TRUE(run("go '$(touch PWNED)'", 7, 1, pk));
  ASSERT_TRUE(run("go '; touch PWNED'", 8, 1, pk));
  ASSERT_TRUE(run("go '`touch PWNED`'", 9, 1, pk));
  ASSERT_TRUE(run("go '*'", 10, 1, pk));
  ASSERT_TRUE(run("go -x", 11, 1, pk));
  EXPECT_FALSE(fs::exists(pk / "PWNED"));
  ASSERT_TRUE(run("go", 12, 0, pk));
  EXPECT_TRUE(shows("SYNTAX: GO directory"));
  // The recorded D: is followed, and the difference is told.
  ASSERT_TRUE(run("go data", 13, 0, d1() / "DATA"));
  EXPECT_TRUE(shows("Drive D: stands for " + d2().string() + " now, but stood for " + d1().string()));
  fs::remove_all(c() / "DOS");
  ASSERT_TRUE(run("go dos", 14, 1, d1() / "DATA"));
  EXPECT_TRUE(shows("C:\\DOS (" + (c() / "DOS").string() + ") no longer exists"));
}

TEST_P(GoInShell, GoesOnToTheNextOfTheSameNameAndNarrowsByAParent) {
  for (const char* dir : {"A/SRC", "B/SRC", "PROJ/SERVER/SRC"}) fs::create_directories(c() / dir);
  test::write_host_file(c() / "PK/GO.BAT", test::go_bat_text(go_bat_block("SRC", 'C', "\\A\\SRC") +
                                                              go_bat_block("SRC", 'C', "\\B\\SRC") +
                                                              go_bat_block("SRC", 'C', "\\PROJ\\SERVER\\SRC")));
  set_up_line();
  ASSERT_TRUE(run("cd /", 1, 0, "/"));
  ASSERT_TRUE(run("go src", 2, 0, c() / "A/SRC"));
  EXPECT_TRUE(shows("src: 1 of 3; go src again for the next, go -i src to choose"));
  ASSERT_TRUE(run("go src", 3, 0, c() / "B/SRC"));
  ASSERT_TRUE(run("go src", 4, 0, c() / "PROJ/SERVER/SRC"));
  ASSERT_TRUE(run("go src", 5, 0, c() / "A/SRC"));
  ASSERT_TRUE(run("go proj/src", 6, 0, c() / "PROJ/SERVER/SRC"));
  ASSERT_TRUE(run("go My Docs", 7, 2, c() / "PROJ/SERVER/SRC"));
  EXPECT_TRUE(shows("takes one name"));
  ASSERT_TRUE(run("go -- -x", 8, 1, c() / "PROJ/SERVER/SRC"));
  ASSERT_TRUE(run("go --help", 9, 0, c() / "PROJ/SERVER/SRC"));
  EXPECT_TRUE(shows("go -- -NAME"));
  ASSERT_TRUE(run("go a//src", 10, 0, c() / "A/SRC"));
  ASSERT_TRUE(run("go '$(touch PWNED)/src'", 11, 1, c() / "A/SRC"));
  // Patterns and parts that name nothing are lookups that find nothing.
  ASSERT_TRUE(run("go '*/src'", 12, 1, c() / "A/SRC"));
  ASSERT_TRUE(run("go ../src", 13, 1, c() / "A/SRC"));
  ASSERT_TRUE(run("go /", 14, 1, c() / "A/SRC"));
  ASSERT_TRUE(run("go '; touch PWNED'/src", 15, 1, c() / "A/SRC"));
  ASSERT_TRUE(run("go -i '$(touch PWNED)' </dev/null", 16, 1, c() / "A/SRC"));
  EXPECT_FALSE(holds_a_file_named_pwn(world_.path()));
  s().send("go proj/s\t");
  ASSERT_TRUE(shows("go proj/SRC"));
}

// --init run anywhere: go follows the note of the most recent Create/Update,
// read at each jump, so a newer GO.BAT elsewhere is followed at once;
// --dir always wins; with no note yet, one line says how to make one.
TEST_P(GoInShell, FindsTheGoBatOfTheMostRecentCreateUpdateFromAnywhere) {
  fs::create_directories(c() / "OTHER");
  test::write_host_file(c() / "OTHER/GO.BAT", test::go_bat_text(go_bat_block("MEMOS", 'C', "\\DOS")));
  test::write_host_file(c() / "OTHER/PATHKITE.DRV", "; drives\r\nC=" + c().string() + "\r\nD=" + d2().string() + "\r\n");
  ASSERT_TRUE(run("cd " + d1().string(), 1, 0, d1()));
  set_up_line();
  ASSERT_TRUE(run("cd /", 2, 0, "/"));
  ASSERT_TRUE(run("go memos", 3, 0, c() / "WP51/MEMOS"));
  note(c() / "OTHER");
  ASSERT_TRUE(run("go memos", 4, 0, c() / "DOS"));
  fs::remove(state() / "pathkite/go-bat-directory");
  ASSERT_TRUE(run("go memos", 5, 1, c() / "DOS"));
  EXPECT_TRUE(shows("No GO.BAT has been made yet: run pathkite --update"));
  // The function's own usage needs no GO.BAT.
  ASSERT_TRUE(run("go --help", 50, 0, c() / "DOS"));
  EXPECT_TRUE(shows("go -- -NAME"));
  note(c() / "OTHER");
  set_up_line(" --dir " + (c() / "PK").string());
  ASSERT_TRUE(run("go memos", 6, 0, c() / "WP51/MEMOS"));
}

// The shell's own history after go: cd - in all three; fish's prevd and
// dirh; zsh's directory stack under auto_pushd, which cd -N reaches.
TEST_P(GoInShell, TheShellsOwnHistoryFollowsTheJumps) {
  set_up_line();
  ASSERT_TRUE(run("cd /", 1, 0, "/"));
  ASSERT_TRUE(run("go memos", 2, 0, c() / "WP51/MEMOS"));
  ASSERT_TRUE(run("cd -" + std::string(shell() == "fish" ? "" : " >/dev/null"), 3, 0, "/"));
  ASSERT_TRUE(run("cd -" + std::string(shell() == "fish" ? "" : " >/dev/null"), 4, 0, c() / "WP51/MEMOS"));
  if (shell() == "fish") {
    ASSERT_TRUE(run("go dos", 5, 0, c() / "DOS"));
    ASSERT_TRUE(run("prevd", 6, 0, c() / "WP51/MEMOS"));
    ASSERT_TRUE(run("prevd", 7, 0, "/"));
    ASSERT_TRUE(run("nextd; nextd", 8, 0, c() / "DOS"));
    s().send("dirh\r");
    EXPECT_TRUE(shows((c() / "WP51/MEMOS").string()));
  }
  if (shell() == "zsh") {
    // From MEMOS, the stack becomes DOS, MEMOS, /, MEMOS; cd -N counts
    // from its far end, so -1 is /.
    ASSERT_TRUE(run("setopt auto_pushd; dirs -c; cd /; go memos; go dos", 5, 0, c() / "DOS"));
    ASSERT_TRUE(run("cd -1 >/dev/null", 6, 0, "/"));
    ASSERT_TRUE(run("cd -1 >/dev/null", 7, 0, c() / "WP51/MEMOS"));
  }
}

TEST_P(GoInShell, TabCompletesFromTheLabelsOfGoBat) {
  set_up_line();
  ASSERT_TRUE(run("cd /", 1, 0, "/"));
  s().send("go mem\t");
  ASSERT_TRUE(shows("go MEMOS"));
  s().send("\r");
  ASSERT_TRUE(run("true", 2, 0, c() / "WP51/MEMOS"));
  s().send("go my\t");
  ASSERT_TRUE(shows("go MY\\ TOOLS"));
  s().send("\r");
  ASSERT_TRUE(run("true", 3, 0, c() / "MY TOOLS"));
}

// Labels that differ only in case from what is typed: Tab keeps the typed
// letters on the line whatever it adds to them, never rubs them out.
TEST_P(GoInShell, TabKeepsWhatWasTypedWhenTheLabelsDifferInCase) {
  test::write_host_file(c() / "PK/GO.BAT",
                        test::go_bat_text(go_bat_block("REPORTS", 'C', "\\DOS") + go_bat_block("Reporting", 'C', "\\PK") +
                                          go_bat_block("reporters", 'C', "\\WP51")));
  set_up_line();
  ASSERT_TRUE(run("cd /", 1, 0, "/"));
  // Ctrl-A after the Tab: the line as Tab left it becomes what echo prints.
  s().send("go rep\t\x01" "echo '[2]' \r");
  EXPECT_TRUE(shows("[2] go rep"));
}

// Names that are shell code, each reached by Tab from its first letters as
// typed outside quotes, inside single and inside double quotes; a run of
// letters in it that the line shows however it is quoted; and the label
// that go looks for, which leaves out double quotes (they only group).
constexpr std::array<std::string_view, 3> kOpenQuotes = {"", "'", "\""};

struct HostileName {
  std::string name;
  std::array<std::string, 3> typed;
  std::string shown;
  std::string label_read;
};

const std::vector<HostileName> kHostileNames = {
    {"yy';touch PWNED;#'", {"yy", "yy", "yy"}, "PWNED", ""},
    {"qq$(touch PWNQ)", {"qq", "qq", "qq"}, "PWNQ", ""},
    {"bq`touch PWNB`", {"bq", "bq", "bq"}, "PWNB", ""},
    {"dq\"; touch PWND; \"x", {"dq\\\"", "dq\"", "dq\\\""}, "PWND", "dq; touch PWND; x"},
    {"~ti lde", {"\\~t", "~t", "~t"}, "lde", ""},
    {"#ha sh", {"\\#h", "#h", "#h"}, "sh", ""},
    {"!ba ng!", {"\\!b", "!b", "!b"}, "ng", ""},
};

bool holds_a_file_named_pwn(const fs::path& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("PWN")) return true;
  }
  return false;
}

// Outside quotes, inside single and inside double quotes, Tab puts each name
// on the line so that Enter runs go with that one name, and nothing else.
TEST_P(GoInShell, TabPutsAHostileNameOnTheLineAsOneWord) {
  std::string go_bat(test::kGoBatHead);
  for (std::size_t i = 0; i < kHostileNames.size(); ++i) {
    const std::string target = "T" + std::to_string(i);
    fs::create_directories(c() / target);
    go_bat += go_bat_block(kHostileNames[i].name, 'C', "\\" + target);
    if (!kHostileNames[i].label_read.empty()) go_bat += go_bat_block(kHostileNames[i].label_read, 'C', "\\" + target);
  }
  test::write_host_file(c() / "PK/GO.BAT", go_bat + test::kGoBatTrailer);
  set_up_line();
  const std::string status = shell() == "fish" ? "$status" : "$?";
  int step = 0;
  for (std::size_t i = 0; i < kHostileNames.size(); ++i) {
    const HostileName& hostile = kHostileNames[i];
    for (std::size_t context = 0; context < kOpenQuotes.size(); ++context) {
      ASSERT_TRUE(run("cd /", ++step, 0, "/"));
      const std::string typed = "go " + std::string(kOpenQuotes[context]) + hostile.typed[context];
      s().send(typed + "\t");
      ASSERT_TRUE(s().wait_until([&] {
        return s().row_text(s().cursor_row(), 1, 250).find(hostile.shown) != std::string::npos;
      })) << typed << "\n" << s().screen_text();
      s().send("\r");
      s().send("echo \"[" + std::to_string(++step) + ":" + status + ":$PWD]\"\r");
      ASSERT_TRUE(shows("[" + std::to_string(step) + ":0:" + (c() / ("T" + std::to_string(i))).string() + "]"))
          << typed;
    }
  }
  EXPECT_FALSE(holds_a_file_named_pwn(world_.path()));
  EXPECT_FALSE(holds_a_file_named_pwn(home_.path()));
}

INSTANTIATE_TEST_SUITE_P(Shells, GoInShell, ::testing::Values("bash", "zsh", "fish"),
                         [](const ::testing::TestParamInfo<std::string>& shell) { return shell.param; });

// --init in a terminal of its own, tall enough to keep the whole of the
// code and what comes before it on the screen, with a PATH of the test's.
Launch init_launch(const TempDir& bin, std::vector<std::string> args) {
  Launch launch;
  launch.args = std::move(args);
  launch.rows = 200;
  launch.cols = 250;
  launch.env = {{"PATH", bin.str() + ":/usr/bin:/bin"}};
  return launch;
}

TEST(GoInit, WarnsOfAProgramThatTheFunctionWouldHide) {
  TempDir bin;
  test::write_host_file(bin.path() / "go", "#!/bin/sh\n");
  ::chmod((bin.path() / "go").c_str(), 0755);
  {
    PtySession s(init_launch(bin, {"--init", "bash"}));
    ASSERT_TRUE(s.wait_exit());
    const std::string text = s.screen_text();
    EXPECT_NE(text.find("hides the program " + (bin.path() / "go").string()), std::string::npos) << text;
    EXPECT_NE(text.find("--cmd"), std::string::npos) << text;
  }
  PtySession s(init_launch(bin, {"--init", "bash", "--cmd", "pgo"}));
  ASSERT_TRUE(s.wait_exit());
  EXPECT_EQ(s.screen_text().find("hides"), std::string::npos);
  EXPECT_NE(s.screen_text().find("pgo() {"), std::string::npos);
}

// Started in a directory that has gone, --init with a relative --dir says
// so and what to do, in one line, with status 2; nothing is printed for the
// shell to run. Without --dir it needs no directory of its own.
TEST(GoInit, ADirectoryThatHasGoneIsSaidNotPrinted) {
  TempDir bin;
  Launch launch = init_launch(bin, {"--init", "bash"});
  TempDir place;
  launch.cwd = place.path() / "gone";
  std::filesystem::create_directory(launch.cwd);
  launch.program = "/bin/sh";  // an absolute path stands as it is
  launch.args = {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" --init bash --dir pk", "sh", launch.cwd.string(),
                 (std::filesystem::path(PK_BUILD_DIR) / "pathkite").string()};
  PtySession s(launch);
  const auto status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 2);
  const std::string text = s.screen_text();
  EXPECT_NE(text.find("cannot tell the directory of GO.BAT (pk)"), std::string::npos) << text;
  EXPECT_EQ(text.find("go() {"), std::string::npos) << text;

  std::filesystem::create_directory(launch.cwd);
  launch.args[1] = "cd \"$1\" && rmdir \"$1\" && exec \"$2\" --init bash";
  PtySession plain(launch);
  const auto plain_status = plain.wait_exit();
  ASSERT_TRUE(plain_status);
  EXPECT_EQ(plain_status->code, 0);
  EXPECT_NE(plain.screen_text().find("go() {"), std::string::npos) << plain.screen_text();
}

// The directory of a jump and the function's usage are answers on standard
// output: one that cannot go out (a full disk) is status 1 and one line,
// never a success that leaves the shell a cut directory.
TEST(GoAnswer, ThatCannotBeWrittenIsAFailure) {
  TempDir world;
  fs::create_directories(world.path() / "c/PK");
  fs::create_directories(world.path() / "c/DOS");
  test::write_host_file(world.path() / "c/PK/GO.BAT", test::go_bat_text(go_bat_block("DOS", 'C', "\\DOS")));
  Launch launch;
  launch.program = "/bin/sh";
  launch.cwd = world.path();
  launch.dosdrives = "C=" + (world.path() / "c").string();
  launch.args = {"-c",
                 "\"$1\" --jump \"$2\" --pwd / -- DOS >/dev/full; echo \"[jump:$?]\"; "
                 "\"$1\" --jump \"$2\" --pwd / -- DOS; echo \"[whole:$?]\"; "
                 "\"$1\" --jump -- --help >/dev/full; echo \"[help:$?]\"",
                 "sh", pathkite(), (world.path() / "c/PK").string()};
  PtySession s(launch);
  ASSERT_TRUE(s.wait_exit());
  const std::string text = s.screen_text();
  EXPECT_NE(text.find("[jump:1]"), std::string::npos) << text;
  EXPECT_NE(text.find((world.path() / "c/DOS").string()), std::string::npos) << text;
  EXPECT_NE(text.find("[whole:0]"), std::string::npos) << text;
  EXPECT_NE(text.find("[help:1]"), std::string::npos) << text;
  EXPECT_NE(text.find("pathkite: standard output could not be written: No space left on device"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace pk::e2e
