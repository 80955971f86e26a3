#include "process/write_all.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace pk::process {
namespace {

using namespace std::chrono_literals;

// More than a pipe holds, and no two stretches of it alike.
std::string many_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(ends_), 0); }
  ~Pipe() {
    for (int end : ends_)
      if (end >= 0) close(end);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int reader() const { return ends_[0]; }
  int writer() const { return ends_[1]; }
  void make_writer_non_blocking() const {
    fcntl(ends_[1], F_SETFL, fcntl(ends_[1], F_GETFL) | O_NONBLOCK);
  }

  // Reads until the writing end closes, in small reads, a pause before each.
  std::string read_slowly(std::chrono::microseconds pause) const {
    std::string got;
    char bytes[4096];
    for (;;) {
      std::this_thread::sleep_for(pause);
      const ssize_t n = read(ends_[0], bytes, sizeof bytes);
      if (n <= 0) return got;
      got.append(bytes, static_cast<std::size_t>(n));
    }
  }
  void close_writer() {
    close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

extern "C" void ignore_signal(int) {}

// While one lives, SIGUSR1 cuts blocking calls short (EINTR).
class SignalCutsCalls {
 public:
  SignalCutsCalls() {
    struct sigaction action {};
    action.sa_handler = ignore_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, &saved_);
  }
  ~SignalCutsCalls() { sigaction(SIGUSR1, &saved_, nullptr); }
  SignalCutsCalls(const SignalCutsCalls&) = delete;
  SignalCutsCalls& operator=(const SignalCutsCalls&) = delete;

 private:
  struct sigaction saved_ {};
};

TEST(WriteAll, EveryByteGoesOutThroughPartialWritesToAFullNonBlockingTerminal) {
  Pipe pipe;
  pipe.make_writer_non_blocking();
  const std::string bytes = many_bytes(256 * 1024);
  std::string got;
  std::thread reader([&] { got = pipe.read_slowly(200us); });
  EXPECT_TRUE(write_all(pipe.writer(), bytes));
  pipe.close_writer();
  reader.join();
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, EveryByteGoesOutThroughWritesASignalCutShort) {
  const SignalCutsCalls cut;
  Pipe pipe;
  const std::string bytes = many_bytes(1024 * 1024);
  const pthread_t writer_thread = pthread_self();
  std::string got;
  std::thread reader([&] {
    // The writer blocks on the full pipe; each signal cuts its write short.
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(20ms);
      pthread_kill(writer_thread, SIGUSR1);
    }
    got = pipe.read_slowly(0us);
  });
  EXPECT_TRUE(write_all(pipe.writer(), bytes));
  pipe.close_writer();
  reader.join();
  EXPECT_EQ(got, bytes);
}

TEST(WriteAll, GivesUpOnATerminalThatTakesNothingOrIsGone) {
  Pipe pipe;
  pipe.make_writer_non_blocking();
  EXPECT_FALSE(write_all(pipe.writer(), many_bytes(256 * 1024)));  // nobody reads
  EXPECT_FALSE(write_all(-1, "gone"));
  EXPECT_TRUE(write_all(-1, ""));
}

// A program's answer, given as standard output a pipe or a full disk, in a
// child: its status, and what it said on standard error.
struct Answered {
  int status = -1;
  std::string said;
};

Answered answer_into(const char* where) {
  Pipe err;
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(where, O_WRONLY);
    dup2(out, STDOUT_FILENO);
    dup2(err.writer(), STDERR_FILENO);
    _exit(answer_on_standard_output("prog", many_bytes(64 * 1024)));
  }
  err.close_writer();
  Answered answered;
  answered.said = err.read_slowly(0us);
  int status = 0;
  waitpid(child, &status, 0);
  answered.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return answered;
}

TEST(AnswerOnStandardOutput, IsStatusZeroOnlyWhenEveryByteWentOut) {
  const Answered whole = answer_into("/dev/null");
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.said, "");
  const Answered cut = answer_into("/dev/full");
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.said, "prog: standard output could not be written: No space left on device\n");
}

}  // namespace
}  // namespace pk::process
