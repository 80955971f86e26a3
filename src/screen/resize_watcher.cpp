#include "screen/resize_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "process/signals.h"

namespace pk::screen {

namespace {

std::string pipe_problem() { return std::string("cannot make a pipe: ") + std::strerror(errno); }

}  // namespace

bool ResizeWatcher::route(std::string& error) {
  // With SA_RESTART: a resize must not end the prompt's read at the shell-out.
  const bool routed = resizes_.route({SIGWINCH}, /*restart=*/true);
  if (!routed) error = pipe_problem();
  return routed;
}

void ResizeWatcher::unroute() { resizes_.unroute(); }

bool ResizeWatcher::start(std::function<void()> on_resize, std::string& error) {
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    error = pipe_problem();
    return false;
  }
  on_resize_ = std::move(on_resize);
  // The ending signals stay the main thread's, whose waits they cut short.
  const process::TerminationSignalsBlocked blocked;
  thread_ = std::thread([this] { watch(); });
  return true;
}

void ResizeWatcher::watch() {
  for (;;) {
    pollfd fds[2] = {{resizes_.fd(), POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // EINTR: the resize signal itself
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    resizes_.drain();
    on_resize_();
  }
}

void ResizeWatcher::stop() {
  if (!thread_.joinable()) return;
  const char byte = 1;
  while (write(stop_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
  stop_pipe_[0] = stop_pipe_[1] = -1;
}

}  // namespace pk::screen
