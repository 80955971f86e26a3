/*
 * Tests the command prompt at two levels. The first tests run the interpreter inside the test
 * process, feed it lines from a string and compare what reached the console, prompts and line ends
 * included. The later ones start the doscmd program in a child process with pipes on its three
 * standard streams, and check its exit status and output. Both levels take their C: and D: drives
 * from DosDrives, save where a malformed drive table is wanted.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "dos/dos_fixture.h"
#include "dos/interpreter.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;

class Prompt : public ::testing::Test, public DosDrives {};

TEST_F(Prompt, ShowsDriveAndDirectoryRunsLinesAndEndsAtExit) {
  std::filesystem::create_directories(host('C', "WORK"));
  std::istringstream input("CD \\WORK\nCD\n\nD:\nEXIT\nECHO not run\n");
  // EXIT stops the loop before the last line and adds no line end, so the text breaks off after
  // the D:\> prompt. When the input runs out instead, as in the next test, a line end follows.
  interpreter->run_prompt(input);
  // A blank line follows every command, as on DOS; an empty line gives none.
  EXPECT_EQ(console.text, "C:\\>\r\nC:\\WORK>C:\\WORK\r\n\r\nC:\\WORK>C:\\WORK>\r\nD:\\>");
  EXPECT_EQ(dos->current_drive(), 'D');
}

TEST_F(Prompt, InputThatIsNoTerminalIsShownAfterThePrompt) {
  interpreter->set_input_echo(true);
  std::istringstream input("ECHO hi\r\n");
  interpreter->run_prompt(input);
  EXPECT_EQ(console.text, "C:\\>ECHO hi\r\nhi\r\n\r\nC:\\>\r\n");
}

TEST_F(Prompt, EchoOffHidesThePrompt) {
  std::istringstream input("ECHO OFF\nCD\nECHO ON\n");
  interpreter->run_prompt(input);
  // ECHO OFF is read at a shown prompt, so the first C:\> appears; CD and ECHO ON get none, and
  // the prompt is back after them.
  EXPECT_EQ(console.text, "C:\\>C:\\\r\n\r\nC:\\>\r\n");
}

TEST_F(Prompt, WithoutThePromptOnlyTheOutputShows) {
  std::istringstream input("ECHO a\nECHO b\n");
  interpreter->run_prompt(input, false);
  EXPECT_EQ(console.text, "a\r\nb\r\n");
}

TEST_F(Prompt, Utf8InputBecomesCp437) {
  std::filesystem::create_directories(host('C', "Müller"));
  std::istringstream input("CD \\MÜLLER\nCD \\müller\n");
  interpreter->run_prompt(input, false);
  EXPECT_EQ(console.text, "Invalid directory\r\n");  // Ü and ü are two letters to DOS
  // The second CD matched m to M, and the name comes back as it is on the disk, with ü as the byte
  // 81 hex.
  EXPECT_EQ(dos->current_directory(), "C:\\M\x81ller");
}

TEST_F(Prompt, GoWorksAtThePrompt) {
  std::filesystem::create_directories(host('D', "REPORTS"));
  put('C', "GO.BAT", "@ECHO OFF\r\nIF %1x==x GOTO --------\r\nGOTO %1\r\n:REPORTS\r\nD:\r\nCD \\REPORTS\r\n"
                     "GOTO END\r\n:--------\r\nECHO.\r\nECHO SYNTAX: GO directory\r\nECHO.\r\n:END\r\n");
  // reportsx==x is false, so GOTO reports runs and finds the label :REPORTS whatever its case. The
  // CD after it shows that the drive and directory set in a batch file outlast it.
  std::istringstream input("GO reports\nCD\n");
  interpreter->run_prompt(input, false);
  EXPECT_EQ(console.text, "D:\\REPORTS\r\n");
}

// doscmd, the interpreter on its own, run as a host program.
struct DoscmdRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until no writer is left, then closes the descriptor, so the caller must have closed its
// own copy of the write end.
std::string read_all(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

DoscmdRun run_doscmd(const std::string& drives, const std::vector<std::string>& args, const std::string& input = "") {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) return {};
  std::vector<std::string> argv_texts = {std::string(PK_BUILD_DIR) + "/doscmd"};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken after the last insertion, since a growing vector moves its strings.
  for (auto& a : argv_texts) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string env_drives = "DOSDRIVES=" + drives;
  std::string env_path = "PATH=/usr/bin:/bin";
  // The child gets these two variables and nothing of the tester's environment, so a DOSDRIVES set
  // there has no effect.
  char* envp[] = {env_drives.data(), env_path.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // A child that kept in[1] would hold its own input open and never read the end of it.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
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
};

TEST_F(Doscmd, OneLineThatRunsExitsZero) {
  const DoscmdRun result = run_doscmd(drives(), {"/C", "ECHO", "hello"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "hello\r\n");
}

TEST_F(Doscmd, OneLineThatCannotRunExitsOne) {
  EXPECT_EQ(run_doscmd(drives(), {"/C", "NOSUCH"}).status, 1);
  EXPECT_EQ(run_doscmd(drives(), {"/c", "Q:"}).status, 1);
}

TEST_F(Doscmd, AMalformedDriveTableIsReportedWithStatusTwo) {
  const DoscmdRun result = run_doscmd("C=relative", {"/C", "CD"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("DOSDRIVES"), std::string::npos) << result.err;
}

TEST_F(Doscmd, ReadsCommandLinesFromAPipeUntilExit) {
  std::filesystem::create_directories(host('D', "DATA"));
  const DoscmdRun result = run_doscmd(drives(), {}, "D:\nCD DATA\nCD\nEXIT\nECHO never\n");
  EXPECT_EQ(result.status, 0);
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

// GoogleTest calls this to print a parameter, so a failed row shows as its command line.
void PrintTo(const RequestCase& request, std::ostream* os) {
  *os << "doscmd";
  for (const std::string& arg : request.args) *os << ' ' << arg;
}

class DoscmdRequests : public testing::TestWithParam<RequestCase> {};

TEST_P(DoscmdRequests, AnswerOnTheirStreamWithTheirStatus) {
  const RequestCase& request = GetParam();
  // The same table makes an ordinary run fail with status 2, so an answer with status 0 shows that
  // the request did not depend on the drives.
  const DoscmdRun result = run_doscmd("C=relative", request.args);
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
  const DoscmdRun result = run_doscmd(drives(), {"/C", "HELLO"});
  EXPECT_EQ(result.status, 0);
  // The line ends in a bare \n, where the interpreter's own ECHO writes \r\n: the program's bytes
  // were not converted on the way.
  EXPECT_EQ(result.out, "from C:\\\n");
}

}  // namespace
}  // namespace pk::dos
