#include "process/children.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <csignal>
#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>
#include <vector>

#include "process/signals.h"
#include "process/write_all.h"

namespace pk::process {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::mutex g_given_up_mutex;
std::vector<pid_t> g_given_up;

bool reaped(pid_t pid) {
  for (;;) {
    const pid_t got = ::waitpid(pid, nullptr, WNOHANG);
    if (got < 0 && errno == EINTR) continue;
    // Gone already (reaped elsewhere) counts as reaped.
    return got == pid || (got < 0 && errno == ECHILD);
  }
}

int milliseconds_left(Clock::time_point until) {
  // Rounded up, so that a wait of this long does not end before until.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Every descriptor but keep is closed: a child left behind in the kernel
// holds no lock file, no listing and no pipe of the program's.
void close_all_but(int keep) {
  if (keep > 0) ::close_range(0, static_cast<unsigned>(keep - 1), 0);
  ::close_range(static_cast<unsigned>(keep + 1), ~0u, 0);
}

[[noreturn]] void answer_and_end(int fd, const std::function<std::string()>& work) {
  close_all_but(fd);
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) std::signal(sig, SIG_DFL);
  std::string answer;
  try {
    answer = work();
  } catch (...) {
    ::_exit(1);
  }
  ::_exit(write_all(fd, answer) ? 0 : 1);
}

// Reads the child's answer until it closes its end, the limit passes
// (nothing) or an ending signal comes (Interrupted, after the child is
// given up on).
std::optional<std::string> read_answer(pid_t pid, int fd, Clock::time_point until) {
  std::string answer;
  std::array<char, 4096> chunk;
  for (;;) {
    if (const int sig = pending_termination()) {
      give_up_child(pid, pid, 0ms);
      throw Interrupted(sig);
    }
    std::array<pollfd, 2> fds = {pollfd{fd, POLLIN, 0}, pollfd{termination_fd(), POLLIN, 0}};
    const int ready = ::poll(fds.data(), fds[1].fd >= 0 ? 2 : 1, milliseconds_left(until));
    if (ready < 0 && errno == EINTR) continue;
    // poll may wake a little before its time.
    if (ready == 0 && milliseconds_left(until) > 0) continue;
    if (ready <= 0) return std::nullopt;
    if (fds[0].revents == 0) continue;
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return answer;
    answer.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace

void give_up_child(pid_t pid, pid_t kill_target, std::chrono::milliseconds grace) {
  ::kill(kill_target, SIGKILL);
  const auto until = Clock::now() + grace;
  while (!reaped(pid)) {
    if (Clock::now() >= until) {
      const std::lock_guard lock(g_given_up_mutex);
      g_given_up.push_back(pid);
      return;
    }
    std::this_thread::sleep_for(2ms);
  }
}

void reap_given_up() {
  const std::lock_guard lock(g_given_up_mutex);
  std::erase_if(g_given_up, reaped);
}

std::optional<std::string> run_bounded(std::chrono::milliseconds limit, const std::function<std::string()>& work) {
  reap_given_up();
  int fds[2];
  // Without a child the work runs here, unbounded, as it would without the bound.
  if (::pipe2(fds, O_CLOEXEC) != 0) return work();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    answer_and_end(fds[1], work);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return work();
  }
  struct CloseRead {
    int fd;
    ~CloseRead() { ::close(fd); }
  } close_read{fds[0]};
  const std::optional<std::string> answer = read_answer(pid, fds[0], Clock::now() + limit);
  int status = 0;
  // The child has closed its end: it has answered and is ending.
  if (answer) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return answer;
    // An ending signal sent to the whole group ended the child too: that is
    // the program's end, not the work's failure, and the work is not run here.
    throw_if_terminated();
    // The work failed in the child (it threw): here it fails as it would.
    return work();
  }
  give_up_child(pid, pid, 0ms);
  return std::nullopt;
}

}  // namespace pk::process
