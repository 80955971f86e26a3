/*
 * Pins down how the command line becomes a CommandOptions: the mode chosen, the values carried
 * with it and what a refusal says. parse_command_options takes the arguments without the program
 * name, and bad input comes back as Mode::Usage with an error text, so the tests compare results
 * and expect no exception. The last tests hold help_text to its contents and to the size of a
 * terminal.
 */
#include "driver/command_options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pk::driver {
namespace {

struct OptionsCase {
  std::vector<std::string> args;
  Mode mode;
};

class CommandOptionsModes : public testing::TestWithParam<OptionsCase> {};

TEST_P(CommandOptionsModes, SelectTheirMode) {
  EXPECT_EQ(parse_command_options(GetParam().args).mode, GetParam().mode);
}

// Rows that look alike differ for a reason. --jump takes several words but --complete only one,
// which may be empty. Words count only after --, so --jump /x NAME is refused, while --jump alone
// is accepted and --jump with an empty directory is not. --setup needs both --scanner and
// --drives, in either order. A --cmd name must be a plain one that is no shell word: go_to passes;
// a;b, -x and if do not.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandOptionsModes,
    testing::Values(OptionsCase{{}, Mode::Screens}, OptionsCase{{"--help"}, Mode::Help},
                    OptionsCase{{"-h"}, Mode::Help}, OptionsCase{{"--version"}, Mode::Version},
                    OptionsCase{{"--init", "bash"}, Mode::Init},
                    OptionsCase{{"--init", "zsh", "--cmd", "j"}, Mode::Init},
                    OptionsCase{{"--init", "fish", "--cmd", "go_to"}, Mode::Init},
                    OptionsCase{{"--update"}, Mode::Update},
                    OptionsCase{{"--update", "--quiet"}, Mode::Update},
                    OptionsCase{{"--frobnicate"}, Mode::Usage}, OptionsCase{{"-"}, Mode::Usage},
                    OptionsCase{{""}, Mode::Usage}, OptionsCase{{"--init"}, Mode::Usage},
                    OptionsCase{{"--init", "csh"}, Mode::Usage},
                    OptionsCase{{"--init", "bash", "--cmd"}, Mode::Usage},
                    OptionsCase{{"--init", "bash", "--cmd", "a;b"}, Mode::Usage},
                    OptionsCase{{"--init", "bash", "--cmd", "$(id)"}, Mode::Usage},
                    OptionsCase{{"--init", "bash", "--cmd", "-x"}, Mode::Usage},
                    OptionsCase{{"--init", "bash", "--cmd", "command"}, Mode::Usage},
                    OptionsCase{{"--init", "zsh", "--cmd", "builtin"}, Mode::Usage},
                    OptionsCase{{"--init", "fish", "--cmd", "test"}, Mode::Usage},
                    OptionsCase{{"--init", "bash", "--cmd", "if"}, Mode::Usage},
                    OptionsCase{{"--init", "bash", "--quiet"}, Mode::Usage},
                    OptionsCase{{"--update", "--cmd", "j"}, Mode::Usage},
                    OptionsCase{{"--help", "extra"}, Mode::Usage},
                    OptionsCase{{"--init", "bash", "--dir", "/x"}, Mode::Init},
                    OptionsCase{{"--init", "bash", "--dir"}, Mode::Usage},
                    OptionsCase{{"--jump", "/x"}, Mode::Jump},
                    OptionsCase{{"--jump", "/x", "--", "-x", "y"}, Mode::Jump},
                    OptionsCase{{"--jump", "/x", "NAME"}, Mode::Usage},
                    OptionsCase{{"--jump"}, Mode::Jump},
                    OptionsCase{{"--jump", "--", "memos"}, Mode::Jump},
                    OptionsCase{{"--jump", ""}, Mode::Usage},
                    OptionsCase{{"--jump", "--", "a", "b"}, Mode::Jump},
                    OptionsCase{{"--complete", "--", "me"}, Mode::Complete},
                    OptionsCase{{"--complete", "--", "a", "b"}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "LD", "--drives", "C"}, Mode::Setup},
                    OptionsCase{{"--setup", "--drives", "*", "--scanner", "chkdsk"}, Mode::Setup},
                    OptionsCase{{"--setup"}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "LD"}, Mode::Usage},
                    OptionsCase{{"--setup", "--drives", "C"}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "NU", "--drives", "C"}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "LD", "--drives"}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "LD", "--drives", ""}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "LD", "--drives", "C:"}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "LD", "--drives", "C*"}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "LD", "--drives", "C;D"}, Mode::Usage},
                    OptionsCase{{"--setup", "--scanner", "LD", "--drives", "C", "--quiet"}, Mode::Usage},
                    OptionsCase{{"--complete", "/x", "--", ""}, Mode::Complete},
                    OptionsCase{{"--complete", "/x", "--", "a", "b"}, Mode::Usage}));

TEST(CommandOptions, CarryTheirValues) {
  const CommandOptions init = parse_command_options({"--init", "fish", "--cmd", "j"});
  EXPECT_EQ(init.shell, "fish");
  EXPECT_EQ(init.command, "j");
  EXPECT_TRUE(init.command_given);
  const CommandOptions plain = parse_command_options({"--init", "bash"});
  // Without --cmd the name is go, and command_given tells this default from a name that was given.
  EXPECT_EQ(plain.command, "go");
  EXPECT_FALSE(plain.command_given);
  EXPECT_TRUE(parse_command_options({"--update", "--quiet"}).quiet);
  EXPECT_FALSE(parse_command_options({"--update"}).quiet);
}

TEST(CommandOptions, TheGoFunctionsWordsComeAfterTheDoubleDash) {
  // --help behind the double dash is an ordinary word and does not select the help; My Docs stays
  // one word with its blank.
  const CommandOptions jump = parse_command_options({"--jump", "/home/ann", "--", "--help", "My Docs"});
  EXPECT_EQ(jump.dir, "/home/ann");
  EXPECT_EQ(jump.words, (std::vector<std::string>{"--help", "My Docs"}));
  EXPECT_EQ(parse_command_options({"--init", "zsh", "--dir", "/pk"}).dir, "/pk");
}

// The drive list as the drive selection menu makes it of the same keys:
// upper case, each letter once in the order first typed.
TEST(CommandOptions, SetupTakesItsValuesAsTheDialogueWouldKeepThem) {
  struct Case {
    std::vector<std::string> args;
    const char* scanner;
    const char* drives;
  };
  // dCcD gives DC: d and C are taken in upper case, then c and D are dropped as repeats. * is kept
  // as it stands, and AZ stays the two letters typed.
  const Case cases[] = {
      {{"--setup", "--scanner", "ld", "--drives", "c"}, "LD", "C"},
      {{"--setup", "--scanner", "Chkdsk", "--drives", "dCcD"}, "CHKDSK", "DC"},
      {{"--setup", "--drives", "*", "--scanner", "LD"}, "LD", "*"},
      {{"--setup", "--drives", "AZ", "--scanner", "LD"}, "LD", "AZ"},
  };
  for (const Case& c : cases) {
    const CommandOptions options = parse_command_options(c.args);
    EXPECT_EQ(options.mode, Mode::Setup);
    EXPECT_EQ(options.scanner, c.scanner);
    EXPECT_EQ(options.drives, c.drives);
  }
}

// A refused value is one line, without the usage below it.
TEST(CommandOptions, ARefusedSetupValueIsOneLineThatNamesIt) {
  const CommandOptions bad = parse_command_options({"--setup", "--scanner", "LD", "--drives", "C:\\"});
  EXPECT_EQ(bad.mode, Mode::Usage);
  EXPECT_FALSE(bad.with_usage);
  // The value is looked for inside its single quotes, exactly as typed, so the message must not
  // escape or change the backslash.
  EXPECT_NE(bad.error.find("'C:\\'"), std::string::npos);
  EXPECT_EQ(bad.error.find('\n'), std::string::npos);
  // An unknown option, unlike a bad --setup value, does bring the usage with it.
  EXPECT_TRUE(parse_command_options({"--frobnicate"}).with_usage);
}

TEST(CommandOptions, WithoutADirectoryTheGoFunctionsCallLeavesItEmpty) {
  // The -- directly after --jump must not be taken for the directory.
  const CommandOptions jump = parse_command_options({"--jump", "--", "memos"});
  EXPECT_EQ(jump.dir, "");
  EXPECT_EQ(jump.words, (std::vector<std::string>{"memos"}));
  EXPECT_EQ(parse_command_options({"--init", "bash"}).dir, "");
}

TEST(CommandOptions, AUsageErrorSaysWhatWasWrong) {
  // Only the offending word is looked for, so the wording around it can change without breaking
  // the test.
  EXPECT_NE(parse_command_options({"--frobnicate"}).error.find("--frobnicate"), std::string::npos);
  EXPECT_NE(parse_command_options({"--init", "csh"}).error.find("csh"), std::string::npos);
}

// --help names what the program reads from its environment and every file it
// keeps or makes in its directory.
class HelpNames : public testing::TestWithParam<std::string> {};

// The search is exact in case and runs over the whole text at once, so a name or phrase broken
// across two help lines is not found.
TEST_P(HelpNames, AreInTheHelp) { EXPECT_NE(std::string(help_text()).find(GetParam()), std::string::npos); }

INSTANTIATE_TEST_SUITE_P(Table, HelpNames,
                         testing::Values("DOSDRIVES", "DOSPATH", "SCANNER_THREADS", "PATHKITE.SET", "GO.BAT",
                                         "GO.IDX", "PATHKITE.DRV", "PATHKITE.LCK", "TEMP.FIL", "$$$$$$$$.$$$",
                                         "--------.---", "pathkite-partial", "128+N", "XDG_STATE_HOME",
                                         ".local/state/pathkite/go-bat-directory", "--setup", "3 GO.BAT written",
                                         "PATHKITE_STALL"));

TEST(CommandOptions, TheHelpIsTheUsageAndAFewLinesThatFitTheTerminal) {
  const std::string help = help_text();
  // The help has to begin with the usage text unchanged, so a line added to the usage also counts
  // towards the limits below.
  EXPECT_TRUE(help.starts_with(usage_text()));
  EXPECT_TRUE(help.ends_with('\n'));
  std::istringstream lines(help);
  int count = 0;
  // getline drops the line end, so 79 bytes is the longest line allowed.
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LT(line.size(), 80u) << line;
  EXPECT_LE(count, 24);
}

}  // namespace
}  // namespace pk::driver
