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
                    OptionsCase{{"--jump"}, Mode::Usage},
                    OptionsCase{{"--complete", "/x", "--", ""}, Mode::Complete},
                    OptionsCase{{"--complete", "/x", "--", "a", "b"}, Mode::Usage}));

TEST(CommandOptions, CarryTheirValues) {
  const CommandOptions init = parse_command_options({"--init", "fish", "--cmd", "j"});
  EXPECT_EQ(init.shell, "fish");
  EXPECT_EQ(init.command, "j");
  EXPECT_TRUE(init.command_given);
  const CommandOptions plain = parse_command_options({"--init", "bash"});
  EXPECT_EQ(plain.command, "go");
  EXPECT_FALSE(plain.command_given);
  EXPECT_TRUE(parse_command_options({"--update", "--quiet"}).quiet);
  EXPECT_FALSE(parse_command_options({"--update"}).quiet);
}

TEST(CommandOptions, TheGoFunctionsWordsComeAfterTheDoubleDash) {
  const CommandOptions jump = parse_command_options({"--jump", "/home/ann", "--", "--help", "My Docs"});
  EXPECT_EQ(jump.dir, "/home/ann");
  EXPECT_EQ(jump.words, (std::vector<std::string>{"--help", "My Docs"}));
  EXPECT_EQ(parse_command_options({"--init", "zsh", "--dir", "/pk"}).dir, "/pk");
}

TEST(CommandOptions, AUsageErrorSaysWhatWasWrong) {
  EXPECT_NE(parse_command_options({"--frobnicate"}).error.find("--frobnicate"), std::string::npos);
  EXPECT_NE(parse_command_options({"--init", "csh"}).error.find("csh"), std::string::npos);
}

// --help names what the program reads from its environment and every file it
// keeps or makes in its directory.
class HelpNames : public testing::TestWithParam<std::string> {};

TEST_P(HelpNames, AreInTheHelp) { EXPECT_NE(std::string(help_text()).find(GetParam()), std::string::npos); }

INSTANTIATE_TEST_SUITE_P(Table, HelpNames,
                         testing::Values("DOSDRIVES", "DOSPATH", "SCANNER_THREADS", "PATHKITE.SET", "GO.BAT",
                                         "GO.IDX", "PATHKITE.DRV", "PATHKITE.LCK", "TEMP.FIL", "$$$$$$$$.$$$",
                                         "--------.---", "pathkite-partial", "128+N"));

TEST(CommandOptions, TheHelpIsTheUsageAndAFewLinesThatFitTheTerminal) {
  const std::string help = help_text();
  EXPECT_TRUE(help.starts_with(usage_text()));
  EXPECT_TRUE(help.ends_with('\n'));
  std::istringstream lines(help);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LT(line.size(), 80u) << line;
  EXPECT_LE(count, 24);
}

}  // namespace
}  // namespace pk::driver
