#include "driver/command_options.h"

#include <gtest/gtest.h>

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
                    OptionsCase{{"--init", "bash", "--quiet"}, Mode::Usage},
                    OptionsCase{{"--update", "--cmd", "j"}, Mode::Usage},
                    OptionsCase{{"--help", "extra"}, Mode::Usage}));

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

TEST(CommandOptions, AUsageErrorSaysWhatWasWrong) {
  EXPECT_NE(parse_command_options({"--frobnicate"}).error.find("--frobnicate"), std::string::npos);
  EXPECT_NE(parse_command_options({"--init", "csh"}).error.find("csh"), std::string::npos);
}

}  // namespace
}  // namespace pk::driver
