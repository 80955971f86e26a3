// Work bounded in time in a child process: its answer, a child that does
// not answer in time given up on at the limit and reaped once it has gone,
// no descriptor of the program's left in the child, the work's own failure,
// and an ending signal during the wait; steps of work, many in one child,
// each bounded from the answer before it; and a light check in a child that
// shares this process's memory, bounded alike.

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process/children.h"
#include "process/signals.h"
#include "support/temp_dir.h"

namespace pk::process {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Whether the child given up on is reaped (reap_given_up) within 5 s.
bool reaped_after_giving_up(pid_t child) {
  for (const auto end = Clock::now() + 5s; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
    reap_given_up();
    if (::kill(child, 0) != 0 && errno == ESRCH) return true;
  }
  return false;
}

TEST(RunBounded, GivesBackTheAnswerOfTheWorkDoneInAChild) {
  const pid_t here = ::getpid();
  const auto answer = run_bounded(2s, [] { return std::to_string(::getpid()); });
  ASSERT_TRUE(answer);
  EXPECT_NE(*answer, std::to_string(here));
  EXPECT_EQ(run_bounded(2s, [] { return std::string("a\0b", 3); }), std::string("a\0b", 3));
}

TEST(RunBounded, GivesUpAtTheLimitAndReapsTheChildOnceItHasGone) {
  test::TempDir tmp;
  const std::string pid_file = (tmp.path() / "pid").string();
  const auto start = Clock::now();
  const auto answer = run_bounded(300ms, [&] {
    std::ofstream(pid_file) << ::getpid();
    std::this_thread::sleep_for(30s);
    return std::string("late");
  });
  const auto took = Clock::now() - start;
  EXPECT_FALSE(answer);
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 2s);
  pid_t child = 0;
  std::ifstream(pid_file) >> child;
  ASSERT_GT(child, 0);
  EXPECT_TRUE(reaped_after_giving_up(child)) << "the given-up child was not reaped";
}

TEST(RunBounded, TheChildKeepsNoDescriptorOfTheProgram) {
  test::TempDir tmp;
  const int kept = ::open((tmp.path() / "lock").c_str(), O_RDWR | O_CREAT, 0600);  // not close-on-exec
  const int cloexec = ::open((tmp.path() / "other").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(kept, 0);
  const auto answer = run_bounded(2s, [&] {
    return std::to_string(::fcntl(kept, F_GETFD)) + " " + std::to_string(::fcntl(cloexec, F_GETFD)) + " " +
           std::to_string(::fcntl(STDOUT_FILENO, F_GETFD));
  });
  EXPECT_EQ(answer, "-1 -1 -1");
  ::close(kept);
  ::close(cloexec);
}

TEST(RunBounded, WorkThatFailsInTheChildFailsHere) {
  EXPECT_THROW(run_bounded(2s, []() -> std::string { throw std::runtime_error("no"); }), std::runtime_error);
}

// For a death test: SIGTERM comes after `delay` while `wait` runs; the
// process exits 0 when the wait threw Interrupted for it within 2 s.
template <class Wait>
[[noreturn]] void exit_by_a_signal_during(std::chrono::milliseconds delay, Wait wait) {
  install_termination_handlers();
  std::thread([delay] {
    std::this_thread::sleep_for(delay);
    ::kill(::getpid(), SIGTERM);
  }).detach();
  const auto start = Clock::now();
  try {
    wait();
  } catch (const Interrupted& interrupted) {
    _exit(interrupted.signal == SIGTERM && Clock::now() - start < 2s ? 0 : 2);
  }
  _exit(1);
}

TEST(RunBounded, AnEndingSignalDuringTheWaitThrowsAtOnce) {
  EXPECT_EXIT(exit_by_a_signal_during(100ms,
                                      [] {
                                        run_bounded(20s, [] {
                                          std::this_thread::sleep_for(30s);
                                          return std::string();
                                        });
                                      }),
              ::testing::ExitedWithCode(0), "");
}

// An ending signal sent to the whole process group (a terminal closed, a
// Ctrl-C) ends the child too: its silence is no failure of the work, which
// must not then run here, unbounded, on the drive that held it.
TEST(RunBounded, AChildEndedByTheSameSignalThrowsWithoutRunningTheWorkHere) {
  EXPECT_EXIT(
      {
        install_termination_handlers();
        const pid_t parent = ::getpid();
        try {
          run_bounded(20s, [parent] {
            if (::getpid() == parent) _exit(3);
            ::kill(parent, SIGHUP);
            ::raise(SIGHUP);
            return std::string();
          });
        } catch (const Interrupted& interrupted) {
          _exit(interrupted.signal == SIGHUP ? 0 : 2);
        }
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each step answers with the process it ran in and its number.
std::string where_and_which(std::size_t k) { return std::to_string(::getpid()) + " " + std::to_string(k); }

TEST(RunBoundedSteps, AnswersTheStepsInOrderInOneChildUpToTheLastOrTheCount) {
  const std::string here = std::to_string(::getpid());
  struct Case {
    std::size_t count;
    std::size_t last;  // the step that ends them, or count for none
    std::size_t answered;
  };
  for (const Case c : {Case{10, 3, 4}, Case{3, 3, 3}, Case{1, 0, 1}, Case{0, 0, 0}, Case{500, 499, 500}}) {
    const StepAnswers got = run_bounded_steps(2s, c.count, [&](std::size_t k) {
      return Step{where_and_which(k), k == c.last};
    });
    EXPECT_FALSE(got.stalled) << c.count;
    ASSERT_EQ(got.answers.size(), c.answered) << c.count;
    if (got.answers.empty()) continue;
    const std::string child = got.answers.front().substr(0, got.answers.front().find(' '));
    EXPECT_NE(child, here);
    for (std::size_t k = 0; k < got.answers.size(); ++k) EXPECT_EQ(got.answers[k], child + " " + std::to_string(k));
  }
}

TEST(RunBoundedSteps, AnswersLongerThanAReadComeWhole) {
  const StepAnswers got = run_bounded_steps(2s, 3, [](std::size_t k) {
    return Step{std::string(70000 + k, static_cast<char>('a' + k))};
  });
  ASSERT_EQ(got.answers.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(got.answers[k], std::string(70000 + k, static_cast<char>('a' + k)));
}

TEST(RunBoundedSteps, EachStepHasTheLimitFromTheAnswerBeforeIt) {
  // Together the steps take longer than the limit; each alone does not.
  const StepAnswers slow = run_bounded_steps(1500ms, 4, [](std::size_t k) {
    std::this_thread::sleep_for(500ms);
    return Step{std::to_string(k)};
  });
  EXPECT_FALSE(slow.stalled);
  EXPECT_EQ(slow.answers, (std::vector<std::string>{"0", "1", "2", "3"}));
  const auto start = Clock::now();
  const StepAnswers stuck = run_bounded_steps(300ms, 5, [](std::size_t k) {
    if (k == 2) std::this_thread::sleep_for(30s);
    return Step{std::to_string(k)};
  });
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_TRUE(stuck.stalled);
  EXPECT_EQ(stuck.answers, (std::vector<std::string>{"0", "1"}));
}

// A step that fails in the child is run here; the steps after it go on in
// a child again.
TEST(RunBoundedSteps, AStepThatFailsInTheChildRunsHereAndTheNextGoOnInANewChild) {
  const pid_t parent = ::getpid();
  const StepAnswers got = run_bounded_steps(2s, 4, [parent](std::size_t k) {
    if (k == 1 && ::getpid() != parent) throw std::runtime_error("not in a child");
    return Step{std::to_string(::getpid())};
  });
  ASSERT_EQ(got.answers.size(), 4u);
  EXPECT_NE(got.answers[0], std::to_string(parent));
  EXPECT_EQ(got.answers[1], std::to_string(parent));
  EXPECT_NE(got.answers[2], std::to_string(parent));
  EXPECT_NE(got.answers[2], got.answers[0]);
  EXPECT_EQ(got.answers[3], got.answers[2]);
}

TEST(RunBoundedSteps, AnEndingSignalDuringALaterStepThrowsAtOnce) {
  EXPECT_EXIT(exit_by_a_signal_during(200ms,
                                      [] {
                                        run_bounded_steps(20s, 3, [](std::size_t k) {
                                          if (k == 1) std::this_thread::sleep_for(30s);
                                          return Step{};
                                        });
                                      }),
              ::testing::ExitedWithCode(0), "");
}


// What a light check is handed: a descriptor to look at, and where it puts
// its process's id before it waits, if it is to wait.
struct LightProbe {
  int fd = -1;
  std::atomic<int> pid{0};
  bool waits = false;
};

int light_probe(const void* arg) {
  auto* probe = static_cast<LightProbe*>(const_cast<void*>(arg));
  probe->pid.store(static_cast<int>(::syscall(SYS_getpid)));
  if (probe->waits) {
    const timespec long_time{30, 0};
    ::nanosleep(&long_time, nullptr);
  }
  sigset_t blocked;
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  const bool no_descriptor = ::fcntl(probe->fd, F_GETFD) < 0 && ::fcntl(STDERR_FILENO, F_GETFD) < 0;
  return (no_descriptor ? 1 : 0) + (::sigismember(&blocked, SIGTERM) == 1 ? 2 : 0) +
         (::sigismember(&blocked, SIGINT) == 1 ? 4 : 0);
}

TEST(RunBoundedLight, AnswersFromAnotherProcessWithNoDescriptorAndEverySignalBlocked) {
  test::TempDir tmp;
  LightProbe probe;
  probe.fd = ::open((tmp.path() / "lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(probe.fd, 0);
  const LightAnswer answer = run_bounded_light(2s, light_probe, &probe);
  ASSERT_EQ(answer.kind, LightAnswer::Kind::Answered);
  EXPECT_EQ(answer.value, 7);
  EXPECT_NE(probe.pid.load(), ::getpid());
  EXPECT_GT(probe.pid.load(), 0);
  // This process keeps its descriptor and its signals.
  EXPECT_GE(::fcntl(probe.fd, F_GETFD), 0);
  sigset_t blocked;
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  EXPECT_EQ(::sigismember(&blocked, SIGTERM), 0);
  ::close(probe.fd);
}

TEST(RunBoundedLight, GivesUpAtTheLimitAndReapsTheChildOnceItHasGone) {
  LightProbe probe;
  probe.waits = true;
  const auto start = Clock::now();
  const LightAnswer answer = run_bounded_light(300ms, light_probe, &probe);
  const auto took = Clock::now() - start;
  EXPECT_EQ(answer.kind, LightAnswer::Kind::Stalled);
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 2s);
  const pid_t child = probe.pid.load();
  ASSERT_GT(child, 0);
  EXPECT_TRUE(reaped_after_giving_up(child)) << "the given-up child was not reaped";
}

TEST(RunBoundedLight, AnEndingSignalDuringTheWaitThrowsAtOnce) {
  EXPECT_EXIT(exit_by_a_signal_during(100ms,
                                      [] {
                                        static LightProbe probe;
                                        probe.waits = true;
                                        run_bounded_light(20s, light_probe, &probe);
                                      }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pk::process
