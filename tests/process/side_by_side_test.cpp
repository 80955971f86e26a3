// Work run side by side: every task runs, each other than the first in a
// thread of its own with the ending signals blocked, and the first failure
// in the order given is what the caller sees.

#include "process/side_by_side.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace pk::process {
namespace {

bool ending_signals_blocked() {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGHUP) == 1;
}

TEST(SideBySide, RunsEveryTaskAtOnceAndRethrowsTheFirstFailureInOrder) {
  std::atomic<int> ran{0};
  std::atomic<int> waiting{0};
  std::vector<std::function<void()>> tasks;
  std::atomic<bool> others_blocked{true};
  std::thread::id first_thread;
  for (int k = 0; k < 4; ++k) {
    tasks.push_back([&, k] {
      if (k == 0) first_thread = std::this_thread::get_id();
      if (k > 0 && !ending_signals_blocked()) others_blocked = false;
      // Each waits for all the others: the tasks run at once.
      ++waiting;
      while (waiting.load() < 4) std::this_thread::yield();
      ++ran;
      if (k == 2) throw std::runtime_error("second");
      if (k == 3) throw std::logic_error("third");
    });
  }
  try {
    run_side_by_side(tasks);
    ADD_FAILURE() << "no failure came back";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "second");
  }
  EXPECT_EQ(ran.load(), 4);
  EXPECT_EQ(first_thread, std::this_thread::get_id());
  EXPECT_TRUE(others_blocked);
  EXPECT_FALSE(ending_signals_blocked()) << "the caller's mask is its own again";
  EXPECT_NO_THROW(run_side_by_side({}));
}

TEST(SideBySide, WorkInTheBackgroundRunsWithTheEndingSignalsBlocked) {
  std::atomic<int> state{0};  // 1: ran blocked, 2: ran unblocked
  in_background([&] { state = ending_signals_blocked() ? 1 : 2; });
  for (int i = 0; i < 5000 && state.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(state.load(), 1);
  EXPECT_GE(usable_processors(), 1u);
}

}  // namespace
}  // namespace pk::process
