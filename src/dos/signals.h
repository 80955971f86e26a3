#pragma once
// SIGTERM, SIGHUP and SIGINT end the program in order: the handler only
// records the signal; long waits (the keyboard poll, a started program)
// see it and throw Interrupted, which unwinds to main.

#include <csignal>
#include <stdexcept>

namespace pk::dos {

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
// terminal) no longer ends the program: as at a DOS prompt it only cancels
// the line, or ends the program that the prompt started.
class InterruptKeyIgnored {
 public:
  InterruptKeyIgnored();
  ~InterruptKeyIgnored();
  InterruptKeyIgnored(const InterruptKeyIgnored&) = delete;
  InterruptKeyIgnored& operator=(const InterruptKeyIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace pk::dos
