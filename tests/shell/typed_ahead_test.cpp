/*
 * Checks how keys typed ahead become input lines, and how those lines are read before the real
 * input. typed_lines applies the prompt's editing keys and gives the finished text.
 * TypedAheadInput is a stream buffer that serves such text first, echoing it to the console, and
 * then goes on with another stream.
 */
#include "shell/typed_ahead.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pk::shell {
namespace {

using screen::Key;
using screen::keys::ch;
using screen::keys::ext;

// The cast keeps bytes above 0x7F from becoming negative where char is signed.
std::vector<Key> typed(std::string_view chars) {
  std::vector<Key> keys;
  for (char c : chars) keys.push_back(ch(static_cast<unsigned char>(c)));
  return keys;
}

struct LinesCase {
  // Also the GoogleTest parameter name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<Key> keys;
  std::string lines;
};

class TypedLines : public ::testing::TestWithParam<LinesCase> {};

// For example, a, Enter, Backspace, Backspace, b gives "a\nb": Backspace cannot reach back into a
// finished line.
TEST_P(TypedLines, AreWhatThePromptWouldHaveRead) {
  EXPECT_EQ(typed_lines(GetParam().keys), GetParam().lines) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedLines,
    ::testing::Values(
        LinesCase{"Nothing", {}, ""},
        LinesCase{"AnUnfinishedLine", typed("dir"), "dir"},
        LinesCase{"EnterEndsALine", typed("cd\rdir\r"), "cd\ndir\n"},
        LinesCase{"BackspaceTakesOneBack", typed("dirx\b\r"), "dir\n"},
        LinesCase{"BackspaceStopsAtTheLineStart", typed("a\r\b\bb"), "a\nb"},
        LinesCase{"EscapeDropsTheLine", typed("cd\rdel x\x1b" "dir\r"), "cd\ndir\n"},
        LinesCase{"CtrlCDropsTheLine", typed("del x\x03\r"), "\n"},
        LinesCase{"OtherControlsAreDropped", typed("a\x04\x01" "b"), "ab"},
        LinesCase{"ExtendedKeysAreDropped", {ch('a'), ext(72), ext(124), ch('b')}, "ab"},
        LinesCase{"Cp437CharactersKept", {ch('M'), ch(0x81)}, "M\x81"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class RecordingConsole : public dos::Console {
 public:
  void write(std::string_view cp437) override { shown += cp437; }
  void clear() override {}
  bool is_terminal() const override { return true; }
  std::string shown;
};

TEST(TypedAheadInput, GivesTheTypedLinesFirstShowingEachAsItIsReadThenTheInput) {
  std::istringstream rest("exit\n");
  RecordingConsole console;
  TypedAheadInput typed_input("cd\nM\x81", rest, console);
  std::istream input(&typed_input);
  std::string line;
  ASSERT_TRUE(std::getline(input, line));
  EXPECT_EQ(line, "cd");
  // The second line is not shown yet, so the echo comes with reading, not on construction.
  EXPECT_EQ(console.shown, "cd\r\n");
  ASSERT_TRUE(std::getline(input, line));
  // The unfinished line is shown and then completed from the input; what
  // is read is UTF-8, as the terminal sends it.
  EXPECT_EQ(line, "M\xc3\xbc" "exit");
  // The "exit" that completed the line came from the other stream and is not echoed.
  EXPECT_EQ(console.shown, "cd\r\nM\x81");
  EXPECT_FALSE(std::getline(input, line));
}

}  // namespace
}  // namespace pk::shell
