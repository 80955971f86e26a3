/*
 * Runs single command lines through the interpreter, over DOS drives that are host directories,
 * and checks up to three results: the text on the console, the files on the host side and what
 * run_line returns. The fixture supplies the drives, a recording console and one interpreter; the
 * current drive, current directories, search path and ECHO state last from one line to the next
 * within a test, so the order of lines matters. Built-in commands and IF come first, then
 * programs, which are small scripts started as real host processes. Tests that need a different
 * drive table, search path or redirection use build a further Dos or Interpreter.
 */
#include "interpreter/interpreter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dos/dos_fixture.h"
#include "process/signals.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;
using test::dosfix::ScopedEnv;

// WORK is made in the constructor body, after the DosDrives base has been built, so host() is
// already usable and a test may change into C:\WORK at once.
class Commands : public ::testing::Test, public DosDrives {
 protected:
  Commands() { std::filesystem::create_directories(host('C', "WORK")); }
};

// The target has no path, so it lands in the current directory; that is why CD \WORK runs first
// and the file is read from WORK. The dollar signs are plain characters of the name.
TEST_F(Commands, CdRedirectedWritesTheCurrentDriveAndDirectory) {
  ASSERT_TRUE(interpreter->run_line("CD \\WORK"));
  EXPECT_TRUE(interpreter->run_line("CD > $$$$$$$$.$$$"));
  EXPECT_EQ(read('C', "WORK/$$$$$$$$.$$$"), "C:\\WORK\r\n");
  EXPECT_EQ(console.text, "");
}

TEST_F(Commands, CdForms) {
  std::filesystem::create_directories(host('D', "DATA"));
  EXPECT_EQ(run("CD"), "C:\\\r\n");
  EXPECT_EQ(run("CD \\work"), "");
  EXPECT_EQ(run("CD"), "C:\\WORK\r\n");
  // Naming another drive sets that drive's own current directory and leaves the current drive
  // alone: after CHDIR D:\DATA the drive is still C, and CD D: reports D:\DATA.
  EXPECT_EQ(run("CHDIR D:\\DATA"), "");
  EXPECT_EQ(dos->current_drive(), 'C');
  EXPECT_EQ(run("CD D:"), "D:\\DATA\r\n");
  EXPECT_EQ(run("CD.."), "");
  EXPECT_EQ(run("CD"), "C:\\\r\n");
  run("CD \\WORK");
  EXPECT_EQ(run("CD\\"), "");
  EXPECT_EQ(dos->current_directory(), "C:\\");
}

// A failed CD shows its message, makes run_line return false and leaves the current directory as
// it was. A missing directory and an unknown drive have different messages.
TEST_F(Commands, CdFailures) {
  EXPECT_EQ(run("CD \\NOWHERE"), "Invalid directory\r\n");
  EXPECT_FALSE(interpreter->run_line("CD \\NOWHERE"));
  EXPECT_EQ(run("CD Q:\\"), "Invalid drive specification\r\n");
  EXPECT_EQ(run("CD Q:"), "Invalid drive specification\r\n");
  EXPECT_EQ(dos->current_directory(), "C:\\");
}

// CD takes the rest of the line as one path, so a blank does not end it; quotes around the path
// are accepted and dropped.
TEST_F(Commands, CdIntoAPathWithABlank) {
  std::filesystem::create_directories(host('C', "MY TOOLS"));
  EXPECT_EQ(run("CD \\MY TOOLS"), "");
  EXPECT_EQ(dos->current_directory(), "C:\\MY TOOLS");
  run("CD \\");
  EXPECT_EQ(run("CD \"C:\\MY TOOLS\""), "");
  EXPECT_EQ(dos->current_directory(), "C:\\MY TOOLS");
}

TEST_F(Commands, ExistenceProbeWritesYAndABlank) {
  put('C', "WORK/PATHKITE.SET", "LD\r\n");
  // ECHO writes what stands between its separator and the redirection sign, including the blank
  // before the sign: "ECHO Y > f" gives "Y", a blank, then CR LF.
  EXPECT_TRUE(interpreter->run_line("IF EXIST C:\\WORK\\PATHKITE.SET ECHO Y > --------.---"));
  EXPECT_EQ(read('C', "--------.---"), "Y \r\n");
}

// When the condition is false the redirection is not carried out either: an existing file keeps
// its old text instead of being emptied, and a missing one is not made.
TEST_F(Commands, ExistenceProbeOfAMissingFileLeavesTheProbeFileAlone) {
  put('C', "--------", "old\r\n");
  EXPECT_TRUE(interpreter->run_line("IF EXIST \\\\LD.EXE ECHO Y > --------"));
  EXPECT_EQ(read('C', "--------"), "old\r\n");
  EXPECT_TRUE(interpreter->run_line("IF EXIST C:\\NU\\LD.EXE ECHO Y > C:\\WORK\\--------.---"));
  EXPECT_FALSE(std::filesystem::exists(host('C', "WORK/--------.---")));
}

// The host file is spelled in mixed case and the line in upper case, so the lookup has to match
// names regardless of case on a host file system that may tell them apart.
TEST_F(Commands, ExistenceIgnoresCaseAndReadsQuotedPaths) {
  put('C', "My Tools/ld.exe", "x");
  EXPECT_TRUE(interpreter->run_line("IF EXIST \"C:\\MY TOOLS\\LD.EXE\" ECHO Y > x"));
  EXPECT_EQ(read('C', "x"), "Y \r\n");
}

TEST_F(Commands, IfExistErase) {
  put('C', "WORK/temp.fil", "listing");
  EXPECT_TRUE(interpreter->run_line("IF EXIST C:\\WORK\\TEMP.FIL ERASE C:\\WORK\\TEMP.FIL"));
  EXPECT_FALSE(std::filesystem::exists(host('C', "WORK/temp.fil")));
  // The second run finds nothing, so ERASE is not reached; had it run, "File not found" would be
  // on the console.
  EXPECT_TRUE(interpreter->run_line("IF EXIST C:\\WORK\\TEMP.FIL ERASE C:\\WORK\\TEMP.FIL"));
  EXPECT_EQ(console.text, "");
}

// The redirections of the program's own lines make scratch files; a user's
// line, and any line of a batch file, writes through a link and over a file
// as DOS does. SCRATCH is a link to VICTIM, or a plain file of its own.
struct RedirectionCase {
  // Set on the interpreter before the line runs.
  FileUse use;
  bool link;
  std::string_view line;
  // A refused line makes run_line return false and puts kRefused on the console; otherwise the
  // console stays empty.
  bool refused;
  std::string_view victim;   // VICTIM afterwards
  std::string_view scratch;  // what SCRATCH reads afterwards
};

constexpr std::string_view kRefused = "Path/File access error\r\n";

TEST_F(Commands, TheProgramsRedirectionsMakeNewFilesAndTheUsersWriteAsDosDoes) {
  // With Scratch, a link is refused for both > and >>, and a plain file that is already there is
  // refused for > but may be appended to with >>. In the link rows that go through, VICTIM and
  // SCRATCH read the same, since the text went through the link; in the plain file rows VICTIM
  // keeps its own text.
  const RedirectionCase cases[] = {
      {FileUse::Scratch, true, "CD > SCRATCH", true, "victim\r\n", "victim\r\n"},
      {FileUse::Scratch, true, "IF EXIST VICTIM ECHO Y > SCRATCH", true, "victim\r\n", "victim\r\n"},
      {FileUse::Scratch, true, "CD >> SCRATCH", true, "victim\r\n", "victim\r\n"},
      {FileUse::Scratch, false, "CD > SCRATCH", true, "victim\r\n", "left\r\n"},
      {FileUse::Scratch, false, "CD >> SCRATCH", false, "victim\r\n", "left\r\nC:\\\r\n"},
      {FileUse::Scratch, true, "BATCH", false, "C:\\\r\n", "C:\\\r\n"},
      {FileUse::Shared, true, "CD > SCRATCH", false, "C:\\\r\n", "C:\\\r\n"},
      {FileUse::Shared, false, "CD > SCRATCH", false, "victim\r\n", "C:\\\r\n"},
  };
  // The @ keeps the batch line itself off the console, which the loop expects to be empty for
  // lines that are not refused.
  put('C', "BATCH.BAT", "@CD > SCRATCH\r\n");
  for (const RedirectionCase& c : cases) {
    SCOPED_TRACE(c.line);
    SCOPED_TRACE(c.use == FileUse::Scratch ? "scratch" : "shared");
    SCOPED_TRACE(c.link ? "a link" : "a plain file");
    // This removes the link itself and not the file it points to, and does no harm when nothing is
    // there. Without it, create_symlink would fail on the name left by the case before.
    std::filesystem::remove(host('C', "SCRATCH"));
    put('C', "VICTIM", "victim\r\n");
    if (c.link) {
      // The target is relative, so it is resolved from the directory of the link, the root of
      // drive C.
      std::filesystem::create_symlink("VICTIM", host('C', "SCRATCH"));
    } else {
      put('C', "SCRATCH", "left\r\n");
    }
    // A new interpreter for each case keeps the redirection use, and whatever files an earlier
    // case made, from affecting the next one.
    Interpreter runner(*dos, console);
    runner.set_redirection_use(c.use);
    console.text.clear();
    EXPECT_EQ(runner.run_line(c.line), !c.refused);
    EXPECT_EQ(console.text, c.refused ? kRefused : "");
    EXPECT_EQ(read('C', "VICTIM"), c.victim);
    EXPECT_EQ(read('C', "SCRATCH"), c.scratch);
  }
}

// The second line may append to the file that the first one made, giving two lines in SCRATCH; >>
// on a name that does not exist makes the file.
TEST_F(Commands, AScratchRedirectionMakesItsFile) {
  interpreter->set_redirection_use(FileUse::Scratch);
  EXPECT_TRUE(interpreter->run_line("CD > SCRATCH"));
  EXPECT_TRUE(interpreter->run_line("CD >> SCRATCH"));
  EXPECT_TRUE(interpreter->run_line("CD >> APPENDED"));
  EXPECT_EQ(read('C', "SCRATCH"), "C:\\\r\nC:\\\r\n");
  EXPECT_EQ(read('C', "APPENDED"), "C:\\\r\n");
}

struct IfCase {
  std::string_view line;
  // Everything the line puts on the console; empty when the command is not run.
  std::string_view shown;
};

// Commands already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class IfForms : public Commands, public ::testing::WithParamInterface<IfCase> {};

TEST_P(IfForms, RunTheirCommandOnlyWhenTheConditionHolds) {
  put('C', "THERE.TXT", "x");
  EXPECT_EQ(run(GetParam().line), GetParam().shown);
}

// EXIST ignores case but == does not, so ab==AB is false. An unknown drive counts as a file that
// does not exist, without a message, while a true condition with no command after it is a syntax
// error.
INSTANTIATE_TEST_SUITE_P(Cases, IfForms,
                         ::testing::Values(IfCase{"IF EXIST THERE.TXT ECHO yes", "yes\r\n"},
                                           IfCase{"IF EXIST there.txt ECHO yes", "yes\r\n"},
                                           IfCase{"IF EXIST GONE.TXT ECHO yes", ""},
                                           IfCase{"IF NOT EXIST GONE.TXT ECHO no", "no\r\n"},
                                           IfCase{"IF NOT EXIST THERE.TXT ECHO no", ""},
                                           IfCase{"IF x==x ECHO same", "same\r\n"},
                                           IfCase{"IF ab==AB ECHO same", ""},
                                           IfCase{"if not a==b echo differ", "differ\r\n"},
                                           IfCase{"IF NOT x==x ECHO differ", ""},
                                           IfCase{"IF x==x", "Syntax error\r\n"},
                                           IfCase{"IF EXIST Q:\\X ECHO yes", ""}));

// A drive letter with a colon switches drives, in either case; a drive that is not defined leaves
// the current one in place.
TEST_F(Commands, DriveTexts) {
  EXPECT_TRUE(interpreter->run_line("D:"));
  EXPECT_EQ(dos->current_drive(), 'D');
  EXPECT_TRUE(interpreter->run_line("c:"));
  EXPECT_EQ(dos->current_drive(), 'C');
  EXPECT_EQ(run("Q:"), "Invalid drive specification\r\n");
  EXPECT_FALSE(interpreter->run_line("Q:"));
  EXPECT_EQ(dos->current_drive(), 'C');
}

TEST_F(Commands, ADriveWhoseDirectoryIsGoneCannotBeReached) {
  test::TempDir gone_parent;
  // E: is in the table, but its host directory is a name never created inside a fresh temporary
  // directory. The switch must therefore look at the directory and not just at the table.
  Dos machine(DriveTable::parse("C=" + c_root.str() + ";E=" + gone_parent.str() + "/gone"));
  test::dosfix::RecordingConsole out;
  Interpreter local(machine, out);
  EXPECT_FALSE(local.run_line("E:"));
  EXPECT_EQ(out.text, "Invalid drive specification\r\n");
  EXPECT_EQ(machine.current_drive(), 'C');
}

TEST_F(Commands, Echo) {
  EXPECT_EQ(run("echo hello"), "hello\r\n");
  EXPECT_EQ(run("echo."), "\r\n");
  EXPECT_EQ(run("ECHO.text"), "text\r\n");
  // Just one separator after the name is dropped, a blank or a dot: of 30 blanks 29 are shown.
  // ECHO followed by nothing but blanks reports the state, as a bare ECHO does, whereas "echo."
  // shows an empty line.
  EXPECT_EQ(run("echo" + std::string(30, ' ') + "THE PATHKITE PROGRAM"),
            std::string(29, ' ') + "THE PATHKITE PROGRAM\r\n");
  EXPECT_EQ(run("ECHO"), "ECHO is on\r\n");
  EXPECT_EQ(run("@ECHO off"), "");
  EXPECT_EQ(run("ECHO"), "ECHO is off\r\n");
  EXPECT_EQ(run("ECHO ON"), "");
  EXPECT_EQ(run("ECHO   "), "ECHO is on\r\n");
}

TEST_F(Commands, ClsClearsTheConsole) {
  console.text = "something";
  EXPECT_TRUE(interpreter->run_line("CLS"));
  // The count shows that the console was told to clear, once.
  EXPECT_EQ(console.clears, 1);
  EXPECT_EQ(console.text, "");
}

TEST_F(Commands, DelAndErase) {
  put('C', "A.TXT", "a");
  put('C', "b.txt", "b");
  EXPECT_EQ(run("DEL A.TXT"), "");
  EXPECT_EQ(run("ERASE B.TXT"), "");
  EXPECT_FALSE(std::filesystem::exists(host('C', "A.TXT")));
  EXPECT_FALSE(std::filesystem::exists(host('C', "b.txt")));
  EXPECT_EQ(run("DEL A.TXT"), "File not found\r\n");
  EXPECT_EQ(run("DEL Q:\\A.TXT"), "Invalid drive specification\r\n");
  // DEL does not remove a directory: it is refused and WORK stays.
  EXPECT_EQ(run("DEL WORK"), "Access denied\r\n");
  EXPECT_TRUE(std::filesystem::exists(host('C', "WORK")));
}

TEST_F(Commands, TypeAndDir) {
  put('C', "WORK/NOTE.TXT", "line one\r\nline two\r\n");
  EXPECT_EQ(run("TYPE \\WORK\\note.txt"), "line one\r\nline two\r\n");
  // The current directory is still the root, so the file in WORK is not found by its bare name.
  EXPECT_EQ(run("TYPE NOTE.TXT"), "File not found\r\n");
  const std::string listing = run("DIR \\WORK");
  EXPECT_NE(listing.find(" Directory of C:\\WORK\r\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("NOTE.TXT"), std::string::npos) << listing;
  // Each of the two lines has 8 characters and CR LF, so the file holds 2 x 10 = 20 bytes.
  EXPECT_NE(listing.find("20"), std::string::npos) << listing;
  EXPECT_NE(listing.find("1 file(s)"), std::string::npos) << listing;
  EXPECT_EQ(run("DIR \\NOWHERE"), "File not found\r\n");
}

// REM swallows the rest of the line, its redirection included, so made.txt is not created.
TEST_F(Commands, RemAndLabelsDoNothing) {
  EXPECT_EQ(run("REM > made.txt"), "");
  EXPECT_EQ(run(":LABEL"), "");
  EXPECT_EQ(run(""), "");
  EXPECT_FALSE(std::filesystem::exists(host('C', "made.txt")));
}

TEST_F(Commands, UnknownCommands) {
  EXPECT_EQ(run("NOSUCHPROGRAM"), "Bad command or file name\r\n");
  EXPECT_FALSE(interpreter->run_line("NOSUCHPROGRAM /x"));
  EXPECT_FALSE(interpreter->run_line("C:\\NOWHERE\\LD >> TEMP.FIL"));
}

// EXIT succeeds as a command and only sets a flag; whoever runs the lines has to ask
// exit_requested afterwards.
TEST_F(Commands, ExitIsNoted) {
  EXPECT_FALSE(interpreter->exit_requested());
  EXPECT_TRUE(interpreter->run_line("EXIT"));
  EXPECT_TRUE(interpreter->exit_requested());
}

TEST_F(Commands, ASlashSeparatesAtTheRootAsABackslashDoes) {
  put('C', "NU/LD.EXE", "x");
  EXPECT_TRUE(interpreter->run_line("IF EXIST C:/NU/LD.EXE ECHO Y > PROBE"));
  EXPECT_TRUE(interpreter->run_line("IF EXIST /nu/ld.exe ECHO Y >> PROBE"));
  EXPECT_EQ(read('C', "PROBE"), "Y \r\nY \r\n");
  run("CD \\WORK");
  EXPECT_EQ(run("CD /NU"), "");
  EXPECT_EQ(dos->current_directory(), "C:\\NU");
  EXPECT_EQ(run("CD C:/WORK/"), "");
  EXPECT_EQ(dos->current_directory(), "C:\\WORK");
  // No blank is needed here: the name ends at the slash, and "/NU" is taken as the path.
  EXPECT_EQ(run("CD/NU"), "");
  EXPECT_EQ(dos->current_directory(), "C:\\NU");
}

class Programs : public Commands {};

// A slash after a directory goes on with the path, while one after the program name starts the
// arguments: CHKDSK/v passes "/v". The directories are lower case on the host, yet the upper case
// spelling finds them.
TEST_F(Programs, AProgramNamedWithSlashesIsFoundThroughThem) {
  put_script('C', "home/ann/build/LD.EXE", "echo \"listed $*\"");
  put_script('C', "home/ann/build/CHKDSK.EXE", "echo \"checked $*\"");
  EXPECT_TRUE(interpreter->run_line("C:/home/ann/build\\LD >> C:\\WORK\\temp.fil"));
  EXPECT_TRUE(interpreter->run_line("C:/HOME/ANN/BUILD\\CHKDSK/v >> C:\\WORK\\temp.fil"));
  EXPECT_EQ(read('C', "WORK/temp.fil"), "listed \nchecked /v\n");
  EXPECT_EQ(console.text, "");
}

// The program starts in the host directory behind the DOS current directory and gets the DOS
// spelling of it in DOSCD. Both runs append to the same file, though its name is typed in
// different case.
TEST_F(Programs, AScriptNamedLikeADosProgramIsStartedAsAHostProgram) {
  put_script('C', "NU/LD.EXE", "echo \"args:$*\"; echo \"cwd:$(pwd)\"; echo \"cd:$DOSCD\"");
  run("CD \\WORK");
  EXPECT_TRUE(interpreter->run_line("C:\\NU\\LD >> C:\\WORK\\temp.fil"));
  EXPECT_TRUE(interpreter->run_line("C:\\NU\\LD /A >> C:\\WORK\\TEMP.FIL"));
  const std::string want_cwd = "cwd:" + host('C', "WORK").string() + "\n";
  EXPECT_EQ(read('C', "WORK/temp.fil"),
            "args:\n" + want_cwd + "cd:C:\\WORK\nargs:/A\n" + want_cwd + "cd:C:\\WORK\n");
  EXPECT_EQ(console.text, "");
}

TEST_F(Programs, ASwitchRightAfterTheNameIsAnArgument) {
  put_script('C', "DOS/CHKDSK.EXE", "echo \"[$1]\"");
  EXPECT_EQ(run("C:\\DOS\\CHKDSK/v"), "[/v]\r\n");
}

TEST_F(Programs, QuotedProgramAndFileNamesMayHoldBlanks) {
  put_script('C', "MY TOOLS/LD.EXE", "echo listed");
  std::filesystem::create_directories(host('C', "A B"));
  EXPECT_TRUE(interpreter->run_line("\"C:\\MY TOOLS\\LD\" >> \"C:\\A B\\temp.fil\""));
  EXPECT_EQ(read('C', "A B/temp.fil"), "listed\n");
}

// On the console the host's UTF-8 becomes code page 437, where the u with two dots is byte 0x81,
// and each LF becomes CR LF.
TEST_F(Programs, OutputAndErrorsReachTheConsoleAsCp437) {
  put_script('C', "SHOW.COM", "echo 'Müller'; echo oops >&2");
  EXPECT_EQ(run("SHOW"), "M\x81ller\r\noops\r\n");
}

// Text redirected to a file keeps its plain LF; the error text still goes to the console, with CR
// LF.
TEST_F(Programs, RedirectedOutputLeavesErrorsOnTheConsole) {
  put_script('C', "SHOW.COM", "echo out; echo err >&2");
  EXPECT_EQ(run("SHOW > OUT.TXT"), "err\r\n");
  EXPECT_EQ(read('C', "OUT.TXT"), "out\n");
}

// Without a redirection the program meets the end of its input at once; otherwise cat would wait
// for input and the test would hang.
TEST_F(Programs, InputIsEmptyUnlessRedirected) {
  put_script('C', "CAT.COM", "cat");
  put('C', "IN.TXT", "from file\n");
  EXPECT_EQ(run("CAT"), "");
  EXPECT_EQ(run("CAT < IN.TXT"), "from file\r\n");
}

// The current directory is searched before the path, so its .EXE wins over a .COM in D:\BIN;
// within one directory .COM comes before .EXE. A name with an extension is taken as written, and a
// path entry that does not exist is passed over.
TEST_F(Programs, SearchOrderComExeBatInTheCurrentDirectoryThenDosPath) {
  put_script('D', "BIN/TOOL.EXE", "echo from path exe");
  put_script('D', "BIN/TOOL.COM", "echo from path com");
  dos->set_search_path("C:\\NONE;D:\\BIN");
  EXPECT_EQ(run("TOOL"), "from path com\r\n");
  put_script('C', "tool.exe", "echo from current");
  EXPECT_EQ(run("tool"), "from current\r\n");
  EXPECT_EQ(run("TOOL.EXE"), "from current\r\n");
  EXPECT_EQ(run("D:\\BIN\\TOOL.EXE"), "from path exe\r\n");
  EXPECT_EQ(run("TOOL.TXT"), "Bad command or file name\r\n");
}

TEST_F(Programs, ThePathComesFromDOSPATHAndThePathCommand) {
  put_script('D', "BIN/TOOL.EXE", "echo from path");
  {
    // The variable is needed only while process_search_path reads it; the block then ends its
    // scope, and the new Dos keeps the path it was given.
    const ScopedEnv path("DOSPATH", "C:\\NONE; D:\\BIN");
    dos = std::make_unique<Dos>(DosStart{DriveTable::parse("C=" + c_root.str() + ";D=" + d_root.str()), {}, process_search_path()});
  }
  // The new Dos needs an interpreter of its own before the next line is run.
  interpreter = std::make_unique<Interpreter>(*dos, console);
  EXPECT_EQ(run("PATH"), "PATH=C:\\NONE;D:\\BIN\r\n");
  EXPECT_EQ(run("TOOL"), "from path\r\n");
  EXPECT_EQ(run("PATH ;"), "");
  EXPECT_EQ(run("PATH"), "No Path\r\n");
  EXPECT_EQ(run("TOOL"), "Bad command or file name\r\n");
  EXPECT_EQ(run("PATH d:\\bin"), "");
  EXPECT_EQ(run("TOOL"), "from path\r\n");
}

TEST_F(Programs, HostProgramsOnTheHostPathAsTheLastResort) {
  test::TempDir bin;
  // The script goes into a second temporary directory, reached from C's root as its sibling, so it
  // lies outside both drives and can be found only through the host's PATH.
  put_script('C', "../" + bin.path().filename().string() + "/hosttool", "echo host $1");
  const ScopedEnv path("PATH", (bin.str() + ":/usr/bin:/bin").c_str());
  EXPECT_EQ(run("hosttool one"), "host one\r\n");
}

// Words are split at blanks, and quotes group them and are dropped. Shell characters arrive
// untouched: no command is substituted and the semicolon separates nothing.
TEST_F(Programs, ArgumentsReachTheProgramAsAListNotThroughAShell) {
  put_script('C', "ARGS.COM", "for a in \"$@\"; do echo \"<$a>\"; done");
  EXPECT_EQ(run("ARGS $(id) ;ls \"two words\" `x`"), "<$(id)>\r\n<;ls>\r\n<two words>\r\n<`x`>\r\n");
}

// The file is found by its name but the host cannot execute it; the message is the same as for a
// name that is not found.
TEST_F(Programs, AFileThatCannotBeStartedIsABadCommand) {
  put('C', "DATA.EXE", "not a program");
  EXPECT_EQ(run("DATA"), "Bad command or file name\r\n");
}

// The script sends SIGTERM to its parent, the process waiting in run_line, and then sleeps for 30
// s, so the wait has to end through the signal and not through the program's own end.
TEST_F(Programs, ASignalWhileWaitingEndsTheProgramAndInterrupts) {
  put_script('C', "SLOW.COM", "kill -TERM $PPID; exec sleep 30");
  // In a child process of the test: the signal state stays there.
  EXPECT_EXIT(
      {
        process::install_termination_handlers();
        try {
          interpreter->run_line("SLOW");
        } catch (const process::Interrupted& interrupted) {
          // 42 means interrupted by SIGTERM, 43 by another signal, and 1 that run_line returned
          // normally. _Exit leaves without running destructors or exit handlers in the child.
          std::_Exit(interrupted.signal == SIGTERM ? 42 : 43);
        }
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(42), "");
}

}  // namespace
}  // namespace pk::dos
