// The go command in real bash, zsh and fish, each in a pseudo-terminal:
// the one-line set-up, jumps and pwd, go alone, unknown and hostile names,
// names with a blank and outside ASCII, completion by Tab, and the drive
// table recorded at the scan against a changed one in force.

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace pk::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHead = "@ECHO OFF\r\nIF %1x==x GOTO --------\r\nGOTO %1\r\n";
constexpr std::string_view kTrailer = ":--------\r\nECHO.\r\nECHO SYNTAX: GO directory\r\nECHO.\r\n:END\r\n";

std::string block(std::string_view label, char drive, std::string_view path) {
  const std::string cd = path.find(' ') == std::string_view::npos ? std::string(path) : "\"" + std::string(path) + "\"";
  return ":" + std::string(label) + "\r\n" + drive + ":\r\nCD " + cd + "\r\nGOTO END\r\n";
}

std::string pathkite() { return (fs::path(PK_BUILD_DIR) / "pathkite").string(); }

class GoInShell : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    for (const char* dir : {"PK", "DOS", "WP51/MEMOS", "MY TOOLS", "M\xc3\xbcller"}) fs::create_directories(c() / dir);
    fs::create_directories(d1() / "DATA");
    fs::create_directories(d2() / "DATA");
    fs::create_directories(home_.path() / ".config");
    test::write_host_file(c() / "PK/GO.BAT", std::string(kHead) + block("DOS", 'C', "\\DOS") +
                                                 block("MEMOS", 'C', "\\WP51\\MEMOS") + block("MY TOOLS", 'C', "\\MY TOOLS") +
                                                 block("M\x81ller", 'C', "\\M\x81LLER") + block("DATA", 'D', "\\DATA") +
                                                 std::string(kTrailer));
    // The scan saw D: on d1; the table in force now puts it on d2.
    test::write_host_file(c() / "PK/PATHKITE.DRV", "; drives\r\nC=" + c().string() + "\r\nD=" + d1().string() + "\r\n");

    Launch launch;
    launch.program = "/usr/bin/env";
    launch.cwd = c() / "PK";
    launch.rows = 60;
    launch.cols = 250;
    launch.dosdrives = "C=" + c().string() + ";D=" + d2().string();
    launch.env = {{"HOME", home_.str()}, {"XDG_CONFIG_HOME", (home_.path() / ".config").string()},
                  {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"PS1", "$ "}, {"fish_greeting", ""}};
    if (shell() == "bash") launch.args = {"bash", "--norc", "--noprofile", "-i"};
    if (shell() == "zsh") launch.args = {"zsh", "-f", "-i"};
    if (shell() == "fish") launch.args = {"fish", "--no-config", "-i"};
    session_ = std::make_unique<PtySession>(launch);
  }

  const std::string& shell() const { return GetParam(); }
  fs::path c() const { return world_.path() / "c"; }
  fs::path d1() const { return world_.path() / "d1"; }
  fs::path d2() const { return world_.path() / "d2"; }
  PtySession& s() { return *session_; }

  ::testing::AssertionResult shows(std::string_view text) {
    if (s().wait_until([&] { return s().screen_text().find(text) != std::string::npos; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no " << text << " on the screen:\n" << s().screen_text();
  }

  // Runs a line, then prints its step number, status and directory.
  ::testing::AssertionResult run(std::string_view line, int step, int status, const fs::path& dir) {
    const std::string code = shell() == "fish" ? "$status" : "$?";
    s().send(std::string(line) + "; echo \"[" + std::to_string(step) + ":" + code + ":$PWD]\"\r");
    return shows("[" + std::to_string(step) + ":" + std::to_string(status) + ":" + dir.string() + "]");
  }

  void set_up_line() {
    if (shell() == "bash") s().send("eval \"$(" + pathkite() + " --init bash)\"\r");
    if (shell() == "zsh") s().send("autoload -Uz compinit && compinit -u -D; eval \"$(" + pathkite() + " --init zsh)\"\r");
    if (shell() == "fish") s().send(pathkite() + " --init fish | source\r");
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
  EXPECT_TRUE(shows("The drives in force differ"));
  fs::remove_all(c() / "DOS");
  ASSERT_TRUE(run("go dos", 14, 1, d1() / "DATA"));
  EXPECT_TRUE(shows("C:\\DOS (" + (c() / "DOS").string() + ") no longer exists"));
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
  std::string go_bat(kHead);
  for (std::size_t i = 0; i < kHostileNames.size(); ++i) {
    const std::string target = "T" + std::to_string(i);
    fs::create_directories(c() / target);
    go_bat += block(kHostileNames[i].name, 'C', "\\" + target);
    if (!kHostileNames[i].label_read.empty()) go_bat += block(kHostileNames[i].label_read, 'C', "\\" + target);
  }
  test::write_host_file(c() / "PK/GO.BAT", go_bat + std::string(kTrailer));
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

// Started in a directory that has gone, --init says so and what to do, in
// one line, with status 2; nothing is printed for the shell to run.
TEST(GoInit, ADirectoryThatHasGoneIsSaidNotPrinted) {
  TempDir bin;
  Launch launch = init_launch(bin, {"--init", "bash"});
  TempDir place;
  launch.cwd = place.path() / "gone";
  std::filesystem::create_directory(launch.cwd);
  launch.program = "/bin/sh";  // an absolute path stands as it is
  launch.args = {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" --init bash", "sh", launch.cwd.string(),
                 (std::filesystem::path(PK_BUILD_DIR) / "pathkite").string()};
  PtySession s(launch);
  const auto status = s.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 2);
  const std::string text = s.screen_text();
  EXPECT_NE(text.find("cannot tell the directory of GO.BAT"), std::string::npos) << text;
  EXPECT_EQ(text.find("go() {"), std::string::npos) << text;
}

}  // namespace
}  // namespace pk::e2e
