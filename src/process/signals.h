#pragma once
// SIGTERM, SIGHUP and SIGINT end the program in order: the handler only
// records the signal on a self-pipe; long waits (the keyboard poll, a
// started program) see it and throw Interrupted, which unwinds to main.

#include <signal.h>

#include <array>
#include <csignal>
#include <stdexcept>

namespace pk::process {

// The signals that end the program: SIGTERM, SIGHUP and SIGINT.
inline constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGHUP, SIGINT};

// The ending signals as a signal set.
inline sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kEndingSignals) sigaddset(&set, sig);
  return set;
}

struct Interrupted : std::exception {
  explicit Interrupted(int sig) : signal(sig) {}
  const char* what() const noexcept override { return "interrupted by a signal"; }
  int signal;
};

// Installs the handlers (without SA_RESTART, so blocking calls return EINTR).
void install_termination_handlers();
// The signal received, or 0.
int pending_termination();
// A descriptor that becomes readable when a signal arrives (for poll()).
int termination_fd();
// Throws Interrupted when a signal has arrived.
void throw_if_terminated();

// While one lives, Ctrl-C at an interactive prompt (SIGINT from the
// terminal) no longer ends the program: as at a DOS prompt it cancels the
// line being typed (a blocked read returns with EINTR), or ends the program
// that the prompt started (whose SIGINT is its own again after exec).
class InterruptKeyCancels {
 public:
  InterruptKeyCancels();
  ~InterruptKeyCancels();
  InterruptKeyCancels(const InterruptKeyCancels&) = delete;
  InterruptKeyCancels& operator=(const InterruptKeyCancels&) = delete;

 private:
  struct sigaction previous_ {};
};
// True, once, when Ctrl-C was pressed since the last call.
bool take_interrupt_key();
// True when Ctrl-C was pressed and nobody has taken it yet; leaves it there.
bool interrupt_key_pressed();

// While one lives, SIGTERM, SIGHUP and SIGINT are blocked in this thread, and
// in the threads it starts: the ending signals stay the main thread's, whose
// waits they cut short.
class TerminationSignalsBlocked {
 public:
  TerminationSignalsBlocked();
  ~TerminationSignalsBlocked();
  TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
  TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace pk::process
