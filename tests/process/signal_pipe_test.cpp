/*
 * Exercises SignalPipe by routing SIGUSR1 and SIGUSR2 to it, raising them in the test's own
 * process and polling the pipe's descriptor. The fixture first installs a plain handler on both
 * signals, which stands for the action a pipe finds and has to give back. Tests tell who got a
 * signal from the flag that handler sets, from what sigaction reports and from which pipe turns
 * readable. Pipes are locals of the test bodies, so they end before the fixture's destructor
 * restores the actions saved at the start.
 */
#include "process/signal_pipe.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <csignal>

namespace pk::process {
namespace {

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // The zero timeout makes this a look at the present state, so an empty pipe answers false at
  // once instead of hanging the test.
  return poll(&p, 1, 0) == 1;
}

volatile std::sig_atomic_t g_before_ran = 0;
extern "C" void before_handler(int) { g_before_ran = 1; }

// A handler of the test's own on SIGUSR1 and SIGUSR2 while one lives.
class WithHandlerBefore : public ::testing::Test {
 protected:
  WithHandlerBefore() {
    struct sigaction action {};
    action.sa_handler = before_handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &saved_[i]);
    g_before_ran = 0;
  }
  ~WithHandlerBefore() override {
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

  // The flag is compared as well as the handler, so an unroute that put back the function but lost
  // SA_RESTART would be noticed.
  static bool has_handler_before(int sig) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    return current.sa_handler == before_handler && (current.sa_flags & SA_RESTART) != 0;
  }

  static constexpr int kSignals[2] = {SIGUSR1, SIGUSR2};
  struct sigaction saved_[2] {};
};

TEST_F(WithHandlerBefore, ARoutedSignalIsNotedAndMakesThePipeReadableUntilDrained) {
  SignalPipe pipe;
  EXPECT_EQ(pipe.fd(), -1);
  ASSERT_TRUE(pipe.route({SIGUSR1, SIGUSR2}));
  ASSERT_GE(pipe.fd(), 0);
  EXPECT_FALSE(readable(pipe.fd()));
  EXPECT_EQ(pipe.first_received(), 0);

  // raise returns only after the handler has run in this thread, so the pipe can be checked
  // without waiting.
  raise(SIGUSR2);
  EXPECT_TRUE(readable(pipe.fd()));
  EXPECT_EQ(pipe.first_received(), SIGUSR2);
  pipe.drain();
  EXPECT_FALSE(readable(pipe.fd()));

  // Draining empties the pipe but not the record: SIGUSR1 makes it readable again, yet the first
  // signal stays SIGUSR2.
  raise(SIGUSR1);
  EXPECT_TRUE(readable(pipe.fd()));
  EXPECT_EQ(pipe.first_received(), SIGUSR2);
  EXPECT_EQ(g_before_ran, 0);
}

TEST_F(WithHandlerBefore, RoutedSignalsDoNotRestartCallsAndBlockEachOther) {
  SignalPipe pipe;
  ASSERT_TRUE(pipe.route({SIGUSR1, SIGUSR2}));
  for (int sig : kSignals) {
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    EXPECT_NE(current.sa_handler, before_handler);
    EXPECT_NE(current.sa_handler, SIG_DFL);
    EXPECT_EQ(current.sa_flags & SA_RESTART, 0);
    EXPECT_EQ(sigismember(&current.sa_mask, SIGUSR1), 1);
    EXPECT_EQ(sigismember(&current.sa_mask, SIGUSR2), 1);
  }
}

TEST_F(WithHandlerBefore, UnroutingOrTheEndOfThePipeGivesThePreviousActionBack) {
  {
    SignalPipe pipe;
    ASSERT_TRUE(pipe.route({SIGUSR1}));
    ASSERT_TRUE(pipe.route({SIGUSR1}));  // routed twice: the first "before" counts
    // Had the second route saved the pipe's own handler as the previous one, this would put that
    // back and the next check would fail.
    pipe.unroute();
    EXPECT_TRUE(has_handler_before(SIGUSR1));
    ASSERT_TRUE(pipe.route({SIGUSR1, SIGUSR2}));
    EXPECT_FALSE(has_handler_before(SIGUSR2));
  }
  EXPECT_TRUE(has_handler_before(SIGUSR1));
  EXPECT_TRUE(has_handler_before(SIGUSR2));
  raise(SIGUSR1);
  EXPECT_EQ(g_before_ran, 1);
}

// The terminal's pipe for resizes comes and goes while the one for the
// ending signals stays: a signal goes to the pipe it was routed to last,
// and back to the one before when that is unrouted.
TEST_F(WithHandlerBefore, ASignalRoutedAgainGoesBackToThePipeBefore) {
  SignalPipe lasting;
  ASSERT_TRUE(lasting.route({SIGUSR1}));
  {
    SignalPipe passing;
    ASSERT_TRUE(passing.route({SIGUSR1}));
    raise(SIGUSR1);
    EXPECT_TRUE(readable(passing.fd()));
    EXPECT_FALSE(readable(lasting.fd()));
  }
  raise(SIGUSR1);
  EXPECT_TRUE(readable(lasting.fd()));
  EXPECT_EQ(lasting.first_received(), SIGUSR1);
  lasting.unroute();
  EXPECT_TRUE(has_handler_before(SIGUSR1));
}

}  // namespace
}  // namespace pk::process
