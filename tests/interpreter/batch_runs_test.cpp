/*
 * Runs batch files through the interpreter and compares the console output, the current directory
 * and the result of run_line with what is expected. A test first writes its batch files to a drive
 * of the DosDrives fixture and then runs command lines; echo state, directories and files carry
 * over from one command to the next within that test. The limits on line length, nesting and calls
 * are tested at their edges through the constants of the code itself. The BatchFileReader tests
 * leave the interpreter out and read from the reader directly, and the GoBat tests run a generated
 * GO.BAT over real directories.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "interpreter/batch_file.h"
#include "dos/dos_fixture.h"
#include "interpreter/interpreter.h"
#include "support/go_bat_text.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;

// Joins the test base with the drives, so test bodies can use run, put, host and interpreter
// directly.
class BatchFiles : public ::testing::Test, public DosDrives {
 protected:
  // A batch file from lines, each ended with CR LF.
  void batch(const std::string& name, std::initializer_list<std::string_view> lines) {
    std::string text;
    // The last line gets its CR LF too; a file that must end without one is written with put
    // instead.
    for (std::string_view line : lines) text += std::string(line) + "\r\n";
    put('C', name, text);
  }
};

TEST_F(BatchFiles, ParametersAndPercentSigns) {
  // The quotes stay part of %2, and the absent %3 becomes empty, which turns the IF into x==x. A
  // doubled percent sign gives a single one, so %%1 prints as %1 and is not replaced.
  batch("SHOW.BAT", {"@ECHO OFF", "ECHO [%0] [%1] [%2] [%3]", "ECHO 100%% %%1", "IF %3x==x ECHO no third"});
  EXPECT_EQ(run("SHOW one \"two words\""), "[SHOW] [one] [\"two words\"] []\r\n100% %1\r\nno third\r\n");
}

TEST_F(BatchFiles, EchoShowsPromptAndLineUntilEchoOff) {
  // ECHO OFF is itself shown because echo is still on when its line is read; ECHO ON is not shown
  // for the opposite reason.
  batch("E.BAT", {"ECHO first", "@ECHO hidden", "ECHO OFF", "ECHO second", "ECHO ON", "ECHO third"});
  EXPECT_EQ(run("E"),
            "C:\\>ECHO first\r\nfirst\r\n"
            "hidden\r\n"
            "C:\\>ECHO OFF\r\n"
            "second\r\n"
            "C:\\>ECHO third\r\nthird\r\n");
}

TEST_F(BatchFiles, EchoStateReturnsToOnWhenTheBatchFileEnds) {
  batch("QUIET.BAT", {"@ECHO OFF"});
  run("QUIET");
  EXPECT_EQ(run("ECHO"), "ECHO is on\r\n");
}

TEST_F(BatchFiles, GotoForwardAndBackward) {
  // GOTO b jumps forward over "skipped" to :B, GOTO a then goes back up to :A, and GOTO END
  // leaves. The labels differ in case from the jumps on purpose.
  batch("JUMP.BAT", {"@ECHO OFF", "GOTO b", "ECHO skipped", ":A", "ECHO at A", "GOTO END", ":B", "ECHO at B",
                     "GOTO a", ":END"});
  EXPECT_EQ(run("JUMP"), "at B\r\nat A\r\n");
}

TEST_F(BatchFiles, AMissingLabelEndsTheBatchFile) {
  batch("LOST.BAT", {"@ECHO OFF", "GOTO NOWHERE", "ECHO after"});
  EXPECT_EQ(run("LOST"), "Label not found\r\n");
  // Run a second time to see the result, as run hands back only the output.
  EXPECT_FALSE(interpreter->run_line("LOST"));
}

TEST_F(BatchFiles, IfInBothFormsWithAndWithoutNot) {
  put('C', "THERE.TXT", "x");
  batch("IFS.BAT", {"@ECHO OFF", "IF EXIST THERE.TXT ECHO 1", "IF NOT EXIST THERE.TXT ECHO 2",
                    "IF NOT EXIST GONE.TXT ECHO 3", "IF %1==yes ECHO 4", "IF NOT %1==yes ECHO 5"});
  EXPECT_EQ(run("IFS yes"), "1\r\n3\r\n4\r\n");
  EXPECT_EQ(run("IFS no"), "1\r\n3\r\n5\r\n");
}

TEST_F(BatchFiles, CallRunsAnotherAndComesBack) {
  // The parameter is replaced before CALL runs, so INNER receives x as its own %1.
  batch("OUTER.BAT", {"@ECHO OFF", "ECHO before", "CALL INNER %1", "ECHO after"});
  batch("INNER.BAT", {"@ECHO OFF", "ECHO inner %1"});
  EXPECT_EQ(run("OUTER x"), "before\r\ninner x\r\nafter\r\n");
}

TEST_F(BatchFiles, ABatchFileRunWithoutCallEndsTheFirst) {
  // Without CALL control does not come back, so "never" must not appear.
  batch("FIRST.BAT", {"@ECHO OFF", "ECHO first", "SECOND", "ECHO never"});
  batch("SECOND.BAT", {"@ECHO OFF", "ECHO second"});
  EXPECT_EQ(run("FIRST"), "first\r\nsecond\r\n");
}

TEST_F(BatchFiles, DriveAndDirectoryChangesLastAfterTheBatchFile) {
  std::filesystem::create_directories(host('D', "DATA"));
  batch("MOVE.BAT", {"@ECHO OFF", "D:", "CD \\DATA"});
  EXPECT_TRUE(interpreter->run_line("MOVE"));
  EXPECT_EQ(dos->current_directory(), "D:\\DATA");
}

TEST_F(BatchFiles, ExitEndsEveryBatchFile) {
  // EXIT in the called file also ends the caller; the interpreter only records the request, which
  // is read below.
  batch("OUT.BAT", {"@ECHO OFF", "CALL IN", "ECHO not here"});
  batch("IN.BAT", {"@ECHO OFF", "EXIT", "ECHO nor here"});
  EXPECT_EQ(run("OUT"), "");
  EXPECT_TRUE(interpreter->exit_requested());
}

TEST_F(BatchFiles, LinesEndAtLineFeedsAndTheFileAtCtrlZ) {
  // The literal is split after \x1a because the E and C of ECHO are hex digits and would be taken
  // into the escape.
  put('C', "MIX.BAT", "@ECHO OFF\nECHO lf\r\nECHO crlf\r\n\x1a" "ECHO after eof\r\n");
  EXPECT_EQ(run("MIX"), "lf\r\ncrlf\r\n");
  put('C', "LAST.BAT", "@ECHO OFF\r\nECHO no line end");
  EXPECT_EQ(run("LAST"), "no line end\r\n");
}

// Bounds: a batch file that grows, recurses or nests without end stops
// with a message and leaves the interpreter as it was.
TEST_F(BatchFiles, ALineThatDoublesThroughItsParametersStopsAtTheLongestLine) {
  // T.BAT runs itself without CALL, so the limit on calls is not what ends it: the parameter goes
  // from x to xx to xxxx until the line is too long.
  batch("T.BAT", {"@T %1%1"});
  EXPECT_EQ(run("T x"), "Line too long\r\n");
  EXPECT_EQ(run("ECHO still here"), "still here\r\n");
}

TEST_F(BatchFiles, ALineUpToTheLongestRunsWholeAndALongerOneIsRefused) {
  // "@ECHO " takes 6 characters, so the whole line is exactly kLongestLine long.
  const std::string longest = "@ECHO " + std::string(kLongestLine - 6, 'x');
  // A refused line does not end the batch file, so "next" still runs. In the last line %1 becomes
  // zzz, one character more than the two it replaces, and that is one too many.
  batch("LONG.BAT", {longest, longest + "y", "@ECHO next", "@ECHO %1" + std::string(kLongestLine - 8, 'x')});
  // The last line fits as written, but not with its parameter.
  EXPECT_EQ(run("LONG zzz"), longest.substr(6) + "\r\nLine too long\r\nnext\r\nLine too long\r\n");
}

TEST_F(BatchFiles, AHostPathOfFourThousandBytesFitsInALine) {
  // Each step adds 201 characters, so the path ends up 4020 long after 20 steps.
  std::string dir;
  while (dir.size() < 4000) dir += "/" + std::string(200, 'd');
  std::filesystem::create_directories(host('C', dir.substr(1)));
  std::string dos_dir = dir;
  for (char& c : dos_dir) c = c == '/' ? '\\' : c;
  // The directory is written to a file in the root, whose name stays short however deep the
  // current directory is.
  batch("DEEP.BAT", {"@ECHO OFF", "IF EXIST C:" + dos_dir + "\\NUL.TXT ECHO no", "CD " + dos_dir, "CD > C:\\AT.TXT"});
  EXPECT_EQ(run("DEEP"), "");
  EXPECT_EQ(read('C', "AT.TXT"), "C:" + dos_dir + "\r\n");
}

// IF levels on a line that CALLs its own batch file add up across the
// calls: the bound holds for all of them at once, long before the deepest
// CALL, so the stack stays small.
TEST_F(BatchFiles, NestingAddsUpAcrossCalls) {
  std::string line;
  // Adds two IFs fewer than the deepest nesting; with the CALL each pass uses one level less than
  // a single line may have, so only the total can stop it.
  for (std::size_t i = 0; i + 2 < Interpreter::kDeepestNesting; ++i) line += "IF 1==1 ";
  batch("A.BAT", {"@ECHO OFF", "ECHO level >> LEVELS.TXT", line + "CALL A"});
  EXPECT_EQ(run("A"), "Commands nested too deep\r\n");
  const std::size_t levels = read('C', "LEVELS.TXT").size() / std::string("level \r\n").size();
  // The pass that is refused has already written its line, hence the plus one. With invented
  // numbers, 4 levels a pass and a total of 10 give 4, 8 and then 12, so three lines: 10 / 4 + 1.
  EXPECT_EQ(levels, Interpreter::kDeepestNestingInAll / (Interpreter::kDeepestNesting - 1) + 1);
}

TEST_F(BatchFiles, ABatchFileThatCallsItselfStopsAtTheDeepestCall) {
  batch("R.BAT", {"@ECHO OFF", "ECHO level >> LEVELS.TXT", "CALL R", "ECHO back"});
  EXPECT_EQ(run("R"), "Batch files nested too deep\r\n");
  // Read before the next run, which appends to the same file. One line for each running file shows
  // that the refused CALL started none, and "back" is missing from the output because the whole
  // chain ends.
  EXPECT_EQ(read('C', "LEVELS.TXT").size(), std::string("level \r\n").size() * Interpreter::kDeepestCall);
  EXPECT_FALSE(interpreter->run_line("R"));
  EXPECT_EQ(run("ECHO"), "ECHO is on\r\n");
}

// %11 is %1 followed by the digit 1, so each call lengthens the parameter by one. If the limit
// were 3, the calls would carry 1, 11 and 111, and the third would print. GOTO DONE keeps the
// callers from printing as they resume.
TEST_F(BatchFiles, CallsUpToTheDeepestComeBack) {
  // Each level CALLs the next until the parameter holds a 1 for every level.
  batch("N.BAT", {"@ECHO OFF", "IF %1==" + std::string(Interpreter::kDeepestCall, '1') + " GOTO END", "CALL N %11",
                  "GOTO DONE", ":END", "ECHO deepest", ":DONE"});
  EXPECT_EQ(run("N 1"), "deepest\r\n");
}

struct NestingCase {
  std::string_view prefix;  // repeated in front of the command
  std::size_t times;
  std::string_view output;
};

// BatchFiles is already a gtest test, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class NestedCommands : public BatchFiles, public ::testing::WithParamInterface<NestingCase> {};

// The same line must give the same result when typed and when read from a batch file.
TEST_P(NestedCommands, StopAtTheDeepestNesting) {
  std::string line;
  for (std::size_t i = 0; i < GetParam().times; ++i) line += GetParam().prefix;
  line += "ECHO deep";
  EXPECT_EQ(run(line), GetParam().output);
  batch("NEST.BAT", {"@" + line});
  EXPECT_EQ(run("NEST"), GetParam().output);
}

// The deepest nesting still runs, and one more is refused with nothing executed. The last prefix
// holds an IF and a CALL, so 600 repeats make 1200 nested commands.
INSTANTIATE_TEST_SUITE_P(
    Cases, NestedCommands,
    ::testing::Values(NestingCase{"IF a==a ", Interpreter::kDeepestNesting, "deep\r\n"},
                      NestingCase{"IF a==a ", Interpreter::kDeepestNesting + 1, "Commands nested too deep\r\n"},
                      NestingCase{"IF NOT x==y ", 1200, "Commands nested too deep\r\n"},
                      NestingCase{"CALL ", Interpreter::kDeepestNesting, "deep\r\n"},
                      NestingCase{"CALL ", 3000, "Commands nested too deep\r\n"},
                      NestingCase{"IF NOT EXIST NOSUCH CALL ", 600, "Commands nested too deep\r\n"}));

TEST_F(BatchFiles, NestingCountsFromTheStartOfEachBatchFilesLine) {
  std::string ifs;
  // Starting at 1 leaves one level for the CALL, so the typed line is exactly at the limit.
  // INNER's line nests nearly as deep again and runs only because its count starts afresh.
  for (std::size_t i = 1; i < Interpreter::kDeepestNesting; ++i) ifs += "IF a==a ";
  batch("INNER.BAT", {"@" + ifs + "ECHO inner"});
  EXPECT_EQ(run(ifs + "CALL INNER"), "inner\r\n");
}

TEST(BatchFileReader, ALineWithoutEndIsCutAndReadPast) {
  DosDrives drives;
  drives.put('C', "HUGE.BAT", "ECHO a\r\n" + std::string(3 * 1024 * 1024, 'x') + "\r\nECHO b\r\n" +
                                  std::string(kLongestLine + 5, 'y'));
  BatchFile file(*drives.dos, "C:\\HUGE.BAT");
  EXPECT_EQ(file.next_line(), "ECHO a");
  // A cut line keeps one character more than the longest allowed, so it can be told from a line
  // that just fits. The rest of the three megabytes is skipped, and reading goes on with the next
  // line.
  EXPECT_EQ(file.next_line(), std::string(kLongestLine + 1, 'x'));
  EXPECT_EQ(file.next_line(), "ECHO b");
  EXPECT_EQ(file.next_line(), std::string(kLongestLine + 1, 'y'));
  EXPECT_EQ(file.next_line(), std::nullopt);
}

TEST(BatchFileReader, FindsALabelBeyondManyReadBuffers) {
  DosDrives drives;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += ":L" + std::to_string(i) + "\r\nECHO line " + std::to_string(i) + "\r\n";
  drives.put('C', "BIG.BAT", text);
  BatchFile file(*drives.dos, "C:\\BIG.BAT");
  ASSERT_TRUE(file.go_to("l19999"));
  EXPECT_EQ(file.next_line(), "ECHO line 19999");
  EXPECT_EQ(file.next_line(), std::nullopt);
  // The reader is at the end of the file here, so this jump has to go back to near the start.
  ASSERT_TRUE(file.go_to("L7"));
  EXPECT_EQ(file.next_line(), "ECHO line 7");
  EXPECT_FALSE(file.go_to("L20000"));
}

// A label is what follows a colon that is the first non-blank character; blanks around it are
// dropped and those inside it kept.
TEST(BatchFileReader, LabelLines) {
  EXPECT_EQ(gobat::label_of(":END"), "END");
  EXPECT_EQ(gobat::label_of("  :MY TOOLS  "), "MY TOOLS");
  EXPECT_EQ(gobat::label_of(":\\"), "\\");
  EXPECT_EQ(gobat::label_of("ECHO :x"), std::nullopt);
}

// GO.BAT exactly as the program writes it.
class GoBat : public BatchFiles {
 protected:
  // The directories must exist for the CD lines to succeed. MEMOS has a block for C: and then one
  // for D:, so the tests can tell that the first one wins.
  GoBat() {
    std::filesystem::create_directories(host('C', "DOS"));
    std::filesystem::create_directories(host('C', "WP51/MEMOS"));
    std::filesystem::create_directories(host('D', "WP51/MEMOS"));
    std::filesystem::create_directories(host('C', "WORK"));
    std::filesystem::create_directories(host('C', "MY TOOLS"));
    using test::go_bat_block;
    // The last block's CD line is not quoted: CD takes the blank as part of
    // the name.
    put('C', "WORK/GO.BAT",
        test::go_bat_text(go_bat_block("\\", 'C', "\\") + go_bat_block("DOS", 'C', "\\DOS") +
                          go_bat_block("MEMOS", 'C', "\\WP51\\MEMOS") + go_bat_block("MEMOS", 'D', "\\WP51\\MEMOS") +
                          ":MY TOOLS\r\nC:\r\nCD \\MY TOOLS\r\nGOTO END\r\n"));
    // Starting in the directory of GO.BAT lets GO be typed without a path, and shows in later
    // checks whether a run moved anywhere.
    interpreter->run_line("CD \\WORK");
  }
};

TEST_F(GoBat, AloneItPrintsTheSyntaxReminder) {
  EXPECT_EQ(run("GO"), "\r\nSYNTAX: GO directory\r\n\r\n");
  EXPECT_EQ(dos->current_directory(), "C:\\WORK");
}

struct GoCase {
  std::string_view line;
  std::string_view directory;
};

class GoNames : public GoBat, public ::testing::WithParamInterface<GoCase> {};

TEST_P(GoNames, GoToTheFirstDirectoryOfThatName) {
  // A jump that succeeds prints nothing, so any message would fail the test.
  EXPECT_EQ(run(GetParam().line), "");
  EXPECT_EQ(dos->current_directory(), GetParam().directory);
}

// The cases cover a name in other case, the root, whose label is a lone backslash, and a name with
// a blank, which needs quotes to stay one parameter.
INSTANTIATE_TEST_SUITE_P(Cases, GoNames,
                         ::testing::Values(GoCase{"GO MEMOS", "C:\\WP51\\MEMOS"}, GoCase{"go memos", "C:\\WP51\\MEMOS"},
                                           GoCase{"GO Dos", "C:\\DOS"}, GoCase{"GO \\", "C:\\"},
                                           GoCase{"GO \"MY TOOLS\"", "C:\\MY TOOLS"}));

TEST_F(GoBat, FromAnotherDriveItComesBackToTheDriveOfTheBlock) {
  interpreter->run_line("D:");
  interpreter->run_line("CD \\WP51");
  // GO.BAT is not in the current directory of D:, so it is run by its full path. Its block
  // switches to C:, while D: keeps its own directory.
  EXPECT_EQ(run("C:\\WORK\\GO DOS"), "");
  EXPECT_EQ(dos->current_directory(), "C:\\DOS");
  EXPECT_EQ(dos->current_directory('D'), "D:\\WP51");
}

TEST_F(GoBat, AnUnknownNameIsAMissingLabel) {
  EXPECT_EQ(run("GO NOSUCH"), "Label not found\r\n");
  EXPECT_FALSE(interpreter->run_line("GO NOSUCH"));
  EXPECT_EQ(dos->current_directory(), "C:\\WORK");
}

}  // namespace
}  // namespace pk::dos
