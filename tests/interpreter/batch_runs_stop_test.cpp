// A batch file that loops for ever can always be stopped: Ctrl-C ends the
// batch file at the prompt, and SIGTERM, SIGHUP and SIGINT end the
// interpreter (and doscmd, with status 128 + the signal).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_fixture.h"
#include "interpreter/interpreter.h"
#include "process/signals.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;
using namespace std::chrono_literals;

// Should a batch file not stop, SIGALRM ends the test's child process.
constexpr unsigned kWatchdogSeconds = 20;

class LoopingBatchFile : public DosDrives {
 public:
  LoopingBatchFile() {
    put('C', "LOOP.BAT", "@ECHO OFF\r\nECHO started > STARTED.TXT\r\n:A\r\nGOTO A\r\n");
  }
};

// Sends sig to this process once the batch file has started looping.
std::thread signal_when_started(const DosDrives& drives, int sig) {
  const std::filesystem::path started = drives.host('C', "STARTED.TXT");
  return std::thread([started, sig] {
    while (!std::filesystem::exists(started)) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms);
    ::kill(::getpid(), sig);
  });
}

class EndingSignal : public ::testing::TestWithParam<int> {};

// Each case runs in a child process: the handlers change the whole process.
TEST_P(EndingSignal, EndsALoopingBatchFileAndInterrupts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int sig = GetParam();
  EXPECT_EXIT(
      {
        // The fixture's directories go with it before the child ends.
        std::_Exit([&] {
          ::alarm(kWatchdogSeconds);
          process::install_termination_handlers();
          LoopingBatchFile drives;
          std::thread sender = signal_when_started(drives, sig);
          int code = 1;
          try {
            drives.interpreter->run_line("LOOP");
          } catch (const process::Interrupted& interrupted) {
            code = interrupted.signal == sig ? 42 : 43;
          }
          sender.join();
          return code;
        }());
      },
      ::testing::ExitedWithCode(42), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST(InterruptKey, EndsEveryRunningBatchFileAndThePromptGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The fixture's directories go with it before the child ends.
        std::_Exit([&] {
          ::alarm(kWatchdogSeconds);
          process::install_termination_handlers();
          LoopingBatchFile drives;
          drives.put('C', "OUTER.BAT", "@ECHO OFF\r\nCALL LOOP\r\nECHO after the loop\r\n");
          drives.put('C', "ONCE.BAT", "@ECHO OFF\r\nECHO once\r\n");
          const process::InterruptKeyCancels interrupt_key;
          std::thread sender = signal_when_started(drives, SIGINT);
          const bool ran = drives.interpreter->run_line("OUTER");
          sender.join();
          if (ran || drives.console.text.find("after the loop") != std::string::npos) return 1;
          // Nothing of the stop lingers: the next batch file runs whole.
          if (drives.run("ONCE") != "once\r\n" || process::pending_termination() != 0) return 2;
          return 0;
        }());
      },
      ::testing::ExitedWithCode(0), "");
}

// Ctrl-C stops TYPE too, however long the file.
TEST(InterruptKey, StopsTypeAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The fixture's directories go with it before the child ends.
        std::_Exit([&] {
          ::alarm(kWatchdogSeconds);
          process::install_termination_handlers();
          LoopingBatchFile drives;
          drives.put('C', "BIG.TXT", std::string(1 << 20, 'x'));
          const process::InterruptKeyCancels interrupt_key;
          std::raise(SIGINT);  // pressed as the listing starts
          const bool ran = drives.interpreter->run_line("TYPE BIG.TXT");
          return !ran && drives.console.text.size() < 4096 ? 0 : 1;
        }());
      },
      ::testing::ExitedWithCode(0), "");
}

// doscmd as a process, looping in a batch file, gets a signal.
class DoscmdSignal : public ::testing::TestWithParam<int>, public LoopingBatchFile {
 protected:
  // Starts doscmd with args (and, for the prompt, the input line) and sends
  // sig once the batch file loops; the exit status, or -1 when doscmd had to
  // be killed or ended otherwise.
  int status_after_signal(const std::vector<std::string>& args, const std::string& input, int sig) {
    int in[2];
    if (::pipe(in) != 0) return -2;
    std::vector<std::string> texts = {std::string(PK_BUILD_DIR) + "/doscmd"};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::string env_drives = "DOSDRIVES=C=" + c_root.str() + ";D=" + d_root.str();
    std::string env_path = "PATH=/usr/bin:/bin";
    char* envp[] = {env_drives.data(), env_path.data(), nullptr};
    const std::string cwd = c_root.str();  // started in the root of C:
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], STDIN_FILENO);
      const int null_fd = ::open("/dev/null", O_WRONLY);
      ::dup2(null_fd, STDOUT_FILENO);
      ::close(in[0]);
      ::close(in[1]);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp);
      ::_exit(127);
    }
    ::close(in[0]);
    [[maybe_unused]] const ssize_t put = ::write(in[1], input.data(), input.size());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(host('C', "STARTED.TXT")) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ::kill(pid, sig);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(in[1]);
        return -1;
      }
      std::this_thread::sleep_for(1ms);
    }
    ::close(in[1]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_P(DoscmdSignal, EndsOneLineWithStatus128PlusTheSignal) {
  EXPECT_EQ(status_after_signal({"/C", "LOOP"}, "", GetParam()), 128 + GetParam());
}

TEST_P(DoscmdSignal, EndsThePromptReadFromAPipeWithStatus128PlusTheSignal) {
  EXPECT_EQ(status_after_signal({}, "LOOP\nEXIT\n", GetParam()), 128 + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signals, DoscmdSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

}  // namespace
}  // namespace pk::dos
