/*
 * Feeds single lines to the parsing functions and compares the pieces they return; no drive,
 * console or interpreter takes part. Most checks are tables of cases run by one test body per
 * function. The functions split off redirections, part a command name from its tail, split words,
 * expand batch parameters and read the two sides of a comparison. take_word and take_comparison
 * also shorten the view passed to them, so what is left in it is checked as well.
 */
#include "interpreter/line_parsing.h"

#include <gtest/gtest.h>

namespace pk::dos {
namespace {

// The views point at string literals, which last as long as the program, so the cases may be
// copied freely.
struct RedirectionCase {
  std::string_view line;
  std::string_view command;
  // Empty when the line has no such redirection, as is output.
  std::string_view input;
  std::string_view output;
  // True for >>, false for > and when there is no output.
  bool append;
};

class ParseRedirections : public ::testing::TestWithParam<RedirectionCase> {};

TEST_P(ParseRedirections, TakesThemOutOfTheLine) {
  const Redirections got = parse_redirections(GetParam().line);
  EXPECT_EQ(got.command, GetParam().command);
  EXPECT_EQ(got.input, GetParam().input);
  EXPECT_EQ(got.output, GetParam().output);
  EXPECT_EQ(got.append, GetParam().append);
}

// Only the sign, the blanks after it and the file name are cut out; blanks before the sign stay.
// "SORT < IN.TXT > OUT.TXT" therefore leaves SORT with two blanks, one from before each sign. A
// sign inside quotes is ordinary text, quotes around a file name are dropped, and of two outputs
// the last one counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseRedirections,
    ::testing::Values(
        RedirectionCase{"CD > $$$$$$$$.$$$", "CD ", "", "$$$$$$$$.$$$", false},
        RedirectionCase{"ECHO Y > --------", "ECHO Y ", "", "--------", false},
        RedirectionCase{"ECHO Y>x", "ECHO Y", "", "x", false},
        RedirectionCase{"C:\\NU\\LD >> C:\\WORK\\temp.fil", "C:\\NU\\LD ", "", "C:\\WORK\\temp.fil", true},
        RedirectionCase{"LD >> \"C:\\A B\\temp.fil\"", "LD ", "", "C:\\A B\\temp.fil", true},
        RedirectionCase{"SORT < IN.TXT > OUT.TXT", "SORT  ", "IN.TXT", "OUT.TXT", false},
        RedirectionCase{"PROG <IN.TXT /X", "PROG  /X", "IN.TXT", "", false},
        RedirectionCase{"ECHO \"a > b\"", "ECHO \"a > b\"", "", "", false},
        RedirectionCase{"ECHO a > one > two", "ECHO a  ", "", "two", false},
        RedirectionCase{"DIR", "DIR", "", "", false}));

struct NameCase {
  std::string_view line;
  std::string_view name;
  // Begins with the very character that ended the name, so a blank or slash is kept.
  std::string_view tail;
};

class SplitCommand : public ::testing::TestWithParam<NameCase> {};

TEST_P(SplitCommand, NameEndsAtABlankOrASlash) {
  const CommandName got = split_command(GetParam().line);
  EXPECT_EQ(got.name, GetParam().name);
  EXPECT_EQ(got.tail, GetParam().tail);
}

// Leading blanks are skipped, and a redirection sign ends the name too. In a quoted name the
// blanks belong to it and the quotes are dropped. The dot of "echo." stays in the name.
INSTANTIATE_TEST_SUITE_P(Cases, SplitCommand,
                         ::testing::Values(NameCase{"CHKDSK/v", "CHKDSK", "/v"},
                                           NameCase{"  C:\\DOS\\CHKDSK/v >> x", "C:\\DOS\\CHKDSK", "/v >> x"},
                                           NameCase{"echo.", "echo.", ""},
                                           NameCase{"ECHO Y ", "ECHO", " Y "},
                                           NameCase{"CD>x", "CD", ">x"},
                                           NameCase{"\"C:\\MY TOOLS\\LD\" >> x", "C:\\MY TOOLS\\LD", " >> x"},
                                           NameCase{"D:", "D:", ""}));

// Directories for the slash rule: C:, C:\NU and C:\TOOLS (any case), and the root.
bool test_directory(std::string_view path) {
  // The comparison is exact, so each spelling that should count is listed, lower case C:/nu
  // included. D: is left out on purpose of the last case below, where the slash after it starts
  // the tail.
  for (std::string_view dir : {"\\", "C:", "C:/NU", "C:/nu", "/NU", "C:/TOOLS", "C:/TOOLS/BIN"}) {
    if (path == dir) return true;
  }
  return false;
}

class SplitCommandAtDirectories : public ::testing::TestWithParam<NameCase> {};

TEST_P(SplitCommandAtDirectories, ASlashAfterADirectoryGoesOnWithTheName) {
  const CommandName got = split_command(GetParam().line, test_directory);
  EXPECT_EQ(got.name, GetParam().name);
  EXPECT_EQ(got.tail, GetParam().tail);
}

// At each slash the text before it is looked up. In C:/nu/CHKDSK/v both C: and C:/nu are
// directories, so the name goes on; C:/nu/CHKDSK is not, so "/v" is the tail. NU without a drive
// or leading slash is not in the list, so NU/LD splits after NU.
INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandAtDirectories,
                         ::testing::Values(NameCase{"C:/NU/LD >> x", "C:/NU/LD", " >> x"},
                                           NameCase{"C:/nu/CHKDSK/v", "C:/nu/CHKDSK", "/v"},
                                           NameCase{"C:/TOOLS/BIN\\LD/A", "C:/TOOLS/BIN\\LD", "/A"},
                                           NameCase{"/NU/LD", "/NU/LD", ""},
                                           NameCase{"CHKDSK/v", "CHKDSK", "/v"},
                                           NameCase{"NU/LD", "NU", "/LD"},
                                           NameCase{"C:\\DOS\\CHKDSK/v", "C:\\DOS\\CHKDSK", "/v"},
                                           NameCase{"CD/NU", "CD", "/NU"},
                                           NameCase{"C:/ X", "C:/", " X"},
                                           NameCase{"D:/NU/LD", "D:", "/NU/LD"}));

TEST(Words, QuotesGroupBlanks) {
  // Quotes may open in the middle of a word: d"e f" becomes the one word "de f".
  EXPECT_EQ(split_words("  a  \"b c\" d\"e f\" "), (std::vector<std::string>{"a", "b c", "de f"}));
  // With true as the second argument the quotes stay in the words.
  EXPECT_EQ(split_words("\"b c\" x", true), (std::vector<std::string>{"\"b c\"", "x"}));
  // take_word drops the blanks before the word but leaves those after it.
  std::string_view rest = " IF  EXIST x";
  EXPECT_EQ(take_word(rest), "IF");
  EXPECT_EQ(rest, "  EXIST x");
}

// A value is not expanded again: %2 holds "%1" and comes out as "%1". An empty parameter vanishes,
// so "%3x" gives "x". Two percent signs give one, and a percent sign before anything but a digit,
// or at the end, stays.
TEST(Parameters, ExpandedInOnePass) {
  const std::array<std::string, 10> params = {"GO", "REPORTS", "%1", "", "", "", "", "", "", "last"};
  EXPECT_EQ(expand_parameters("IF %1x==x GOTO --------", params), "IF REPORTSx==x GOTO --------");
  EXPECT_EQ(expand_parameters("%0 %2 %3x %9", params), "GO %1 x last");
  EXPECT_EQ(expand_parameters("100%% %%1 %", params), "100% %1 %");
  EXPECT_EQ(expand_parameters("%A", params), "%A");
}

TEST(Parameters, AnExpansionLongerThanTheLongestLineIsRefused) {
  // The eight parameters not given are empty strings.
  const std::array<std::string, 10> params = {"T", std::string(1000, 'x')};
  // Three times 1000 characters just fit the bound of 3000; one more character is refused. Plain
  // text counts like expanded text.
  EXPECT_EQ(expand_parameters("%1%1%1", params, 3000), std::string(3000, 'x'));
  EXPECT_EQ(expand_parameters("%1%1%1!", params, 3000), std::nullopt);
  EXPECT_EQ(expand_parameters(std::string(3001, 'a'), params, 3000), std::nullopt);
  // Thousands of references to a long parameter stop at the bound.
  std::string many;
  // Expanded in full this would be 5000 x 1000, five million characters.
  for (int i = 0; i < 5000; ++i) many += "%1";
  EXPECT_EQ(expand_parameters(many, params), std::nullopt);
  // A line of exactly kLongestLine still passes when no bound is given.
  EXPECT_EQ(expand_parameters(std::string(kLongestLine, 'a'), params)->size(), kLongestLine);
}

struct ComparisonCase {
  std::string_view text;
  // When false, the remaining fields are not looked at, because the test returns early.
  bool valid;
  std::string_view left;
  std::string_view right;
  // What the view still holds after the comparison, starting with the blank before the command.
  std::string_view rest;
};

class TakeComparison : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(TakeComparison, ReadsBothSides) {
  std::string_view text = GetParam().text;
  const auto got = take_comparison(text);
  ASSERT_EQ(got.has_value(), GetParam().valid);
  if (!got) return;
  EXPECT_EQ(got->left, GetParam().left);
  EXPECT_EQ(got->right, GetParam().right);
  EXPECT_EQ(text, GetParam().rest);
}

// Blanks around the two equal signs are skipped, and quotes stay part of the side they stand in.
// An empty left side is valid, which is what a line such as "%1==x" turns into when the parameter
// is empty; a single equal sign is not a comparison.
INSTANTIATE_TEST_SUITE_P(Cases, TakeComparison,
                         ::testing::Values(ComparisonCase{"x==x GOTO END", true, "x", "x", " GOTO END"},
                                           ComparisonCase{" ab == cd ECHO", true, "ab", "cd", " ECHO"},
                                           ComparisonCase{"\"a b\"x==x ECHO", true, "\"a b\"x", "x", " ECHO"},
                                           ComparisonCase{"==x ECHO", true, "", "x", " ECHO"},
                                           ComparisonCase{"x=x ECHO", false, "", "", ""},
                                           ComparisonCase{"x ECHO", false, "", "", ""}));

}  // namespace
}  // namespace pk::dos
