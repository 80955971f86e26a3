/*
 * Checks the interpreter's prompt in two ways. The Prompt tests feed run_prompt a string stream
 * inside the test process and compare the console's text byte for byte. The doscmd tests start the
 * built program through the free function run_doscmd, which forks, ties its three standard streams
 * to pipes, and hands back the exit status with what came out on each stream. Both sorts work on
 * the fixture's host directories that stand for C: and D:.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "dos/dos_fixture.h"
#include "interpreter/interpreter.h"
#include "support/go_bat_text.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;

class Prompt : public ::testing::Test, public DosDrives {};

TEST_F(Prompt, ShowsDriveAndDirectoryRunsLinesAndEndsAtExit) {
  std::filesystem::create_directories(host('C', "WORK"));
  // Typed lines are not echoed here, so the empty third line shows as two prompts side by side,
  // and nothing after D:\> proves that reading stopped at EXIT.
  std::istringstream input("CD \\WORK\nCD\n\nD:\nEXIT\nECHO not run\n");
  interpreter->run_prompt(input);
  // A blank line follows every command, as on DOS; an empty line gives none.
  EXPECT_EQ(console.text, "C:\\>\r\nC:\\WORK>C:\\WORK\r\n\r\nC:\\WORK>C:\\WORK>\r\nD:\\>");
  EXPECT_EQ(dos->current_drive(), 'D');
}

TEST_F(Prompt, InputThatIsNoTerminalIsShownAfterThePrompt) {
  interpreter->set_input_echo(true);
  std::istringstream input("ECHO hi\r\n");
  interpreter->run_prompt(input);
  // The last line end comes from the input ending at a prompt; leaving through EXIT, as in the
  // test above, gives none.
  EXPECT_EQ(console.text, "C:\\>ECHO hi\r\nhi\r\n\r\nC:\\>\r\n");
}

TEST_F(Prompt, EchoOffHidesThePrompt) {
  std::istringstream input("ECHO OFF\nCD\nECHO ON\n");
  interpreter->run_prompt(input);
  // Two prompts show: the one before ECHO OFF and the one after ECHO ON, where the input ends. The
  // CD between them prints its directory without a prompt.
  EXPECT_EQ(console.text, "C:\\>C:\\\r\n\r\nC:\\>\r\n");
}

TEST_F(Prompt, WithoutThePromptOnlyTheOutputShows) {
  std::istringstream input("ECHO a\nECHO b\n");
  // Passing false drops the blank line after each command and the line end at the end of input, as
  // well as the prompt.
  interpreter->run_prompt(input, false);
  EXPECT_EQ(console.text, "a\r\nb\r\n");
}

TEST_F(Prompt, Utf8InputBecomesCp437) {
  std::filesystem::create_directories(host('C', "Müller"));
  // The first line must fail and the second succeed, which gives one error message and a changed
  // directory.
  std::istringstream input("CD \\MÜLLER\nCD \\müller\n");
  interpreter->run_prompt(input, false);
  EXPECT_EQ(console.text, "Invalid directory\r\n");  // Ü and ü are two letters to DOS
  // Byte 0x81 is ü in code page 437, one byte where the UTF-8 name on the host has two.
  EXPECT_EQ(dos->current_directory(), "C:\\M\x81ller");
}

TEST_F(Prompt, GoWorksAtThePrompt) {
  std::filesystem::create_directories(host('D', "REPORTS"));
  put('C', "GO.BAT", test::go_bat_text(test::go_bat_block("REPORTS", 'D', "\\REPORTS")));
  // The small letters must find the label REPORTS, and the CD after it shows that the batch file's
  // change of drive and directory outlasts the batch file.
  std::istringstream input("GO reports\nCD\n");
  interpreter->run_prompt(input, false);
  EXPECT_EQ(console.text, "D:\\REPORTS\r\n");
}

// doscmd, the interpreter on its own, run as a host program.
struct DoscmdRun {
  // Stays -1 when no pipe could be made, and is -1 too when a signal ended doscmd; no exit status
  // can equal it.
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until end of file or an error, then closes fd. End of file comes only when every copy of
// the pipe's write end is closed, so run_doscmd closes its own copies first.
std::string read_all(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// doscmd started in the host directory cwd; with cwd_gone, that directory
// is removed after the change into it, before doscmd starts.
struct DoscmdStart {
  std::string cwd;
  bool cwd_gone = false;
};

DoscmdRun run_doscmd(const DoscmdStart& start, const std::string& drives, const std::vector<std::string>& args,
                     const std::string& input = "") {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
  std::vector<std::string> argv_texts = {std::string(PK_BUILD_DIR) + "/doscmd"};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argv_texts, so that vector must be complete before they are taken; a
  // later insertion could move the strings.
  for (auto& a : argv_texts) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string env_drives = "DOSDRIVES=" + drives;
  std::string env_path = "PATH=/usr/bin:/bin";
  // This replaces the whole environment, so a DOSDRIVES set for the test run does not reach
  // doscmd.
  char* envp[] = {env_drives.data(), env_path.data(), nullptr};
  const pid_t pid = ::fork();
  // The child leaves only through execve or _exit, so it never runs the rest of the tests. Status
  // 126 means the directory step failed and 127 that doscmd did not start; no test expects either.
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // A copy of in[1] left open in the child would keep its own standard input from ever ending.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (::chdir(start.cwd.c_str()) != 0) ::_exit(126);
    // A process may stay in a directory that has been removed, but rmdir needs it empty, so a test
    // must put no file there.
    if (start.cwd_gone && ::rmdir(start.cwd.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp);
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  [[maybe_unused]] const ssize_t put = ::write(in[1], input.data(), input.size());
  ::close(in[1]);
  DoscmdRun run;
  run.out = read_all(out[0]);
  run.err = read_all(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class Doscmd : public ::testing::Test, public DosDrives {
 protected:
  std::string drives() const { return "C=" + c_root.str() + ";D=" + d_root.str(); }
  // In the root of C:.
  DoscmdRun run_doscmd(const std::vector<std::string>& args, const std::string& input = "") const {
    // The qualifier is needed because this member hides the free function of the same name.
    return dos::run_doscmd({c_root.str()}, drives(), args, input);
  }
};

TEST_F(Doscmd, OneLineThatRunsExitsZero) {
  const DoscmdRun result = run_doscmd({"/C", "ECHO", "hello"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "hello\r\n");
}

TEST_F(Doscmd, OneLineThatCannotRunExitsOne) {
  EXPECT_EQ(run_doscmd({"/C", "NOSUCH"}).status, 1);
  // Q: is not in the drive table; the small /c must work as /C does.
  EXPECT_EQ(run_doscmd({"/c", "Q:"}).status, 1);
}

TEST_F(Doscmd, AMalformedDriveTableIsReportedWithStatusTwo) {
  const DoscmdRun result = dos::run_doscmd({c_root.str()}, "C=relative", {"/C", "CD"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("DOSDRIVES"), std::string::npos) << result.err;
}

// Started where DOS cannot name the directory, or where no drive covers it,
// doscmd does nothing in the root of a drive in its place: one line says
// why and what to do, and the status is 2. Where it can, it works there.
TEST_F(Doscmd, WorksInTheDirectoryItStartsFromOrNotAtAll) {
  struct Case {
    const char* what;
    std::string cwd;
    bool cwd_gone = false;
    const char* said;  // nullptr: the line runs there
  };
  const std::filesystem::path outside = c_root.path().parent_path();
  const Case cases[] = {
      {"a directory of the drive", host('C', "WORK").string(), false, nullptr},
      {"above the drive", outside.string(), false, "no drive of the drive table covers it"},
      {"not UTF-8", host('C', "bad\xff").string(), false, "not UTF-8"},
      {"a line feed", host('C', "line\nfeed").string(), false, "control character"},
      {"a blank at its end", host('C', "blank ").string(), false, "ends in a blank"},
      {"gone", host('C', "GONE").string(), true, "Start it again from a directory that exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(c.cwd);
    put('C', "NOTES.TXT", "root\r\n");
    const std::filesystem::path notes_here = std::filesystem::path(c.cwd) / "NOTES.TXT";
    // The root's NOTES.TXT is the decoy that a fallback to the root would delete. The second file
    // is left out above the drive, which is outside the fixture's own directory, and in the
    // directory that must be empty for rmdir.
    if (!c.cwd_gone && c.cwd != outside.string()) test::write_host_file(notes_here, "here\r\n");
    const DoscmdRun result = dos::run_doscmd({c.cwd, c.cwd_gone}, drives(), {"/C", "DEL NOTES.TXT"});
    EXPECT_TRUE(std::filesystem::exists(host('C', "NOTES.TXT"))) << "the root's file was deleted";
    if (!c.said) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_FALSE(std::filesystem::exists(notes_here));
      continue;
    }
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("doscmd: cannot work in the directory it was started from")) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    // The first line feed must be the last byte, so the name with a line feed in it may not reach
    // the message raw.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line: " << result.err;
    if (!c.cwd_gone) {
      EXPECT_NE(result.err.find("DOSDRIVES"), std::string::npos) << result.err;
    }
  }
}

TEST_F(Doscmd, ReadsCommandLinesFromAPipeUntilExit) {
  std::filesystem::create_directories(host('D', "DATA"));
  const DoscmdRun result = run_doscmd({}, "D:\nCD DATA\nCD\nEXIT\nECHO never\n");
  EXPECT_EQ(result.status, 0);
  // A pipe is no terminal, so each line read is shown after its prompt. EXIT is shown too, with no
  // blank line after it.
  EXPECT_EQ(result.out, "C:\\>D:\r\n\r\nD:\\>CD DATA\r\n\r\nD:\\DATA>CD\r\nD:\\DATA\r\n\r\nD:\\DATA>EXIT\r\n");
}

// --help (-h, /?) and --version answer on standard output with status 0,
// even beside a malformed drive table; any other argument, or one more, is a
// usage error: the usage on standard error, status 2.
struct RequestCase {
  std::vector<std::string> args;
  int status;
  std::string out_starts;  // empty: nothing on standard output
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages, so it must stay in RequestCase's namespace.
void PrintTo(const RequestCase& request, std::ostream* os) {
  *os << "doscmd";
  for (const std::string& arg : request.args) *os << ' ' << arg;
}

class DoscmdRequests : public testing::TestWithParam<RequestCase> {};

TEST_P(DoscmdRequests, AnswerOnTheirStreamWithTheirStatus) {
  const RequestCase& request = GetParam();
  // The malformed table alone would give status 2 and a message about DOSDRIVES, so these answers
  // show that the arguments are judged first.
  const DoscmdRun result = run_doscmd({"/"}, "C=relative", request.args);
  EXPECT_EQ(result.status, request.status);
  if (request.out_starts.empty()) {
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("usage: doscmd")) << result.err;
  } else {
    EXPECT_TRUE(result.out.starts_with(request.out_starts)) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoscmdRequests,
    testing::Values(RequestCase{{"--help"}, 0, "usage: doscmd"}, RequestCase{{"-h"}, 0, "usage: doscmd"},
                    RequestCase{{"/?"}, 0, "usage: doscmd"},
                    RequestCase{{"--version"}, 0, "doscmd " PK_VERSION "\n"},
                    RequestCase{{"--help", "x"}, 2, ""}, RequestCase{{"--version", "--help"}, 2, ""},
                    RequestCase{{"--frobnicate"}, 2, ""}, RequestCase{{"/X"}, 2, ""},
                    RequestCase{{"-"}, 2, ""}));

TEST_F(Doscmd, StartedProgramsWriteToItsOutputDirectly) {
  put_script('C', "HELLO.COM", "echo \"from $DOSCD\"");
  const DoscmdRun result = run_doscmd({"/C", "HELLO"});
  EXPECT_EQ(result.status, 0);
  // The line ends in a bare line feed, unlike ECHO's \r\n: the program's bytes arrive unchanged.
  EXPECT_EQ(result.out, "from C:\\\n");
}

}  // namespace
}  // namespace pk::dos
