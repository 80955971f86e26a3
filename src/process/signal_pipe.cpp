#include "process/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace pk::process {

namespace {

// The pipe each signal is routed to, read by the handler.
std::atomic<SignalPipe*> g_route[NSIG] = {};
static_assert(std::atomic<SignalPipe*>::is_always_lock_free, "the handler reads the routes");

extern "C" void on_routed_signal(int sig) {
  const int saved_errno = errno;
  if (SignalPipe* pipe = g_route[sig].load()) pipe->note(sig);
  errno = saved_errno;
}

}  // namespace

SignalPipe::~SignalPipe() {
  unroute();
  for (int& end : pipe_)
    if (end >= 0) ::close(end);
}

bool SignalPipe::route(std::initializer_list<int> signals, bool restart) {
  int pipe_errno = 0;
  if (pipe_[0] < 0 && ::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
    pipe_errno = errno;
    pipe_[0] = pipe_[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = on_routed_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : signals) sigaddset(&action.sa_mask, sig);
  action.sa_flags = restart ? SA_RESTART : 0;
  for (int sig : signals) {
    SignalPipe* const pipe_before = g_route[sig].exchange(this);
    struct sigaction action_before {};
    ::sigaction(sig, &action, &action_before);
    // Routed again: what it had before the first time is what comes back.
    if (pipe_before != this) before_.push_back({sig, action_before, pipe_before});
  }
  if (pipe_errno == 0) return true;
  errno = pipe_errno;
  return false;
}

void SignalPipe::unroute() {
  for (auto before = before_.rbegin(); before != before_.rend(); ++before) {
    ::sigaction(before->signal, &before->action, nullptr);
    SignalPipe* self = this;
    g_route[before->signal].compare_exchange_strong(self, before->pipe);
  }
  before_.clear();
}

void SignalPipe::drain() const {
  if (pipe_[0] < 0) return;
  char bytes[64];
  while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
}

void SignalPipe::note(int sig) noexcept {
  if (first_ == 0) first_ = sig;
  if (pipe_[1] < 0) return;
  const char byte = 1;
  // The pipe is non-blocking: when it is full, it is readable already.
  [[maybe_unused]] const ssize_t written = ::write(pipe_[1], &byte, 1);
}

}  // namespace pk::process
