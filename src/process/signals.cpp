#include "process/signals.h"

#include <pthread.h>

#include <csignal>

#include "process/signal_pipe.h"

namespace pk::process {

namespace {

volatile std::sig_atomic_t g_interrupt_key = 0;

// Never drained: once an ending signal has come, every wait sees it.
SignalPipe& termination_pipe() {
  static SignalPipe pipe;
  return pipe;
}

extern "C" void on_interrupt_key(int) { g_interrupt_key = 1; }

}  // namespace

// Without a pipe the signals are still noted, and still end blocking calls.
void install_termination_handlers() { termination_pipe().route({SIGTERM, SIGHUP, SIGINT}); }

int pending_termination() { return termination_pipe().first_received(); }

int termination_fd() { return termination_pipe().fd(); }

void throw_if_terminated() {
  if (const int sig = pending_termination(); sig != 0) throw Interrupted(sig);
}

InterruptKeyCancels::InterruptKeyCancels() {
  struct sigaction cancel {};
  cancel.sa_handler = on_interrupt_key;
  sigemptyset(&cancel.sa_mask);
  cancel.sa_flags = 0;  // no SA_RESTART: the read of the line returns
  sigaction(SIGINT, &cancel, &previous_);
}

InterruptKeyCancels::~InterruptKeyCancels() { sigaction(SIGINT, &previous_, nullptr); }

bool interrupt_key_pressed() { return g_interrupt_key != 0; }

bool take_interrupt_key() {
  const bool pressed = g_interrupt_key != 0;
  g_interrupt_key = 0;
  return pressed;
}

TerminationSignalsBlocked::TerminationSignalsBlocked() {
  const sigset_t set = ending_signal_set();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

TerminationSignalsBlocked::~TerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace pk::process
