#include "process/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace pk::process {

namespace {

volatile std::sig_atomic_t g_received = 0;
volatile std::sig_atomic_t g_interrupt_key = 0;
int g_pipe[2] = {-1, -1};

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void on_termination(int sig) {
  const int saved_errno = errno;
  if (g_received == 0) g_received = sig;
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    // The pipe is non-blocking: when it is full, it is readable already.
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

extern "C" void on_interrupt_key(int) { g_interrupt_key = 1; }

}  // namespace

void install_termination_handlers() {
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_termination;
  sigemptyset(&action.sa_mask);
  for (int sig : kTerminationSignals) sigaddset(&action.sa_mask, sig);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns with EINTR
  for (int sig : kTerminationSignals) sigaction(sig, &action, nullptr);
}

int pending_termination() { return g_received; }

int termination_fd() { return g_pipe[0]; }

void throw_if_terminated() {
  if (const int sig = g_received; sig != 0) throw Interrupted(sig);
}

InterruptKeyCancels::InterruptKeyCancels() {
  struct sigaction cancel {};
  cancel.sa_handler = on_interrupt_key;
  sigemptyset(&cancel.sa_mask);
  cancel.sa_flags = 0;  // no SA_RESTART: the read of the line returns
  sigaction(SIGINT, &cancel, &previous_);
}

InterruptKeyCancels::~InterruptKeyCancels() { sigaction(SIGINT, &previous_, nullptr); }

bool take_interrupt_key() {
  const bool pressed = g_interrupt_key != 0;
  g_interrupt_key = 0;
  return pressed;
}

}  // namespace pk::process
