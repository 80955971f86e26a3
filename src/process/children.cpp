#include "process/children.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <climits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "process/descriptor.h"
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

// A step's answer as the child sends it: whether it is the last, the
// length of its text, its text.
constexpr std::size_t kFrameHead = 1 + sizeof(std::uint64_t);

std::string framed(const Step& step) {
  std::string frame(kFrameHead, step.last ? '\1' : '\0');
  const std::uint64_t size = step.answer.size();
  std::memcpy(frame.data() + 1, &size, sizeof size);
  return frame + step.answer;
}

// Moves each whole answer at the front of pending into got; true when one
// was. last: the latest moved was the last step.
bool take_answers(std::string& pending, StepAnswers& got, bool& last) {
  std::size_t at = 0;
  while (pending.size() - at >= kFrameHead) {
    std::uint64_t size = 0;
    std::memcpy(&size, pending.data() + at + 1, sizeof size);
    if (pending.size() - at - kFrameHead < size) break;
    last = pending[at] != '\0';
    got.answers.push_back(pending.substr(at + kFrameHead, size));
    at += kFrameHead + size;
  }
  pending.erase(0, at);
  return at > 0;
}

// The child's side: the steps from first on, each answer sent as soon as
// it is had.
[[noreturn]] void answer_steps_and_end(int fd, std::size_t first, std::size_t count,
                                       const std::function<Step(std::size_t)>& step) {
  close_all_but(fd);
  for (const int sig : kEndingSignals) std::signal(sig, SIG_DFL);
  for (std::size_t k = first; k < count; ++k) {
    Step answered;
    try {
      answered = step(k);
    } catch (...) {
      ::_exit(1);
    }
    if (!write_all(fd, framed(answered))) ::_exit(1);
    if (answered.last) break;
  }
  ::_exit(0);
}

// Reads the child's answers into got until it closes its end (true), a
// step takes longer than limit (false) or an ending signal comes
// (Interrupted, after the child is given up on).
bool read_answers(pid_t pid, int fd, std::chrono::milliseconds limit, StepAnswers& got, bool& last) {
  std::string pending;
  std::array<char, 4096> chunk;
  auto until = Clock::now() + limit;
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
    if (ready <= 0) return false;
    if (fds[0].revents == 0) continue;
    const ssize_t bytes = ::read(fd, chunk.data(), chunk.size());
    if (bytes < 0 && errno == EINTR) continue;
    if (bytes <= 0) return true;
    pending.append(chunk.data(), static_cast<std::size_t>(bytes));
    // Each answer gives the next step its own time.
    if (take_answers(pending, got, last)) until = Clock::now() + limit;
  }
}

// How one child's run of the steps ended: through the last step asked
// for, at a step that did not answer in time, or at a step that must run
// here (it failed in the child, or no child could be started).
enum class ChildRun { Ended, Stalled, RunHere };

ChildRun steps_in_child(std::chrono::milliseconds limit, std::size_t count,
                        const std::function<Step(std::size_t)>& step, StepAnswers& got) {
  reap_given_up();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return ChildRun::RunHere;
  const std::size_t first = got.answers.size();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    answer_steps_and_end(fds[1], first, count, step);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return ChildRun::RunHere;
  }
  const OwnedDescriptor read_end(fds[0]);
  bool last = false;
  if (!read_answers(pid, read_end.fd(), limit, got, last)) {
    give_up_child(pid, pid, 0ms);
    return ChildRun::Stalled;
  }
  // The child has closed its end: it has answered and is ending.
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An ending signal sent to the whole group ended the child too: that is
  // the program's end, not the step's failure, and the step is not run here.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw_if_terminated();
  return last || got.answers.size() == count ? ChildRun::Ended : ChildRun::RunHere;
}

// A light child's stack, with what it shares with its parent at the top.
constexpr std::size_t kLightStack = 64 * 1024;

struct LightCall {
  int (*check)(const void*);
  const void* arg;
  std::atomic<int> value{0};
};

int run_light_call(void* shared) {
  auto* call = static_cast<LightCall*>(shared);
  ::close_range(0, ~0u, 0);
  call->value.store(call->check(call->arg), std::memory_order_release);
  return 0;
}

// Waits for the light child's end (true), the limit (false) or an ending
// signal (Interrupted, after the child is given up on). errno is not
// looked at: the child's system calls may set it too.
bool light_child_ended(pid_t pid, int pidfd, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  for (;;) {
    if (const int sig = pending_termination()) {
      give_up_child(pid, pid, 0ms);
      throw Interrupted(sig);
    }
    std::array<pollfd, 2> fds = {pollfd{pidfd, POLLIN, 0}, pollfd{termination_fd(), POLLIN, 0}};
    const int left = milliseconds_left(until);
    const int ready = ::poll(fds.data(), fds[1].fd >= 0 ? 2 : 1, left);
    if (ready > 0 && fds[0].revents != 0) return true;
    if (left == 0 && pending_termination() == 0) return false;
  }
}

}  // namespace

LightAnswer run_bounded_light(std::chrono::milliseconds limit, int (*check)(const void*), const void* arg) {
  reap_given_up();
  void* stack = ::mmap(nullptr, kLightStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return {};
  char* top = static_cast<char*>(stack) + kLightStack;
  auto* call = new (top - sizeof(LightCall)) LightCall{check, arg};
  char* child_top = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(call) & ~std::uintptr_t{15});
  sigset_t all, before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  int pidfd = -1;
  const pid_t pid = ::clone(run_light_call, child_top, CLONE_VM | CLONE_PIDFD | SIGCHLD, call, &pidfd);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    ::munmap(stack, kLightStack);
    return {};
  }
  const OwnedDescriptor owned(pidfd);
  // Given up on, the child keeps its stack: it may still run on it.
  if (!light_child_ended(pid, pidfd, limit)) {
    give_up_child(pid, pid, 0ms);
    return {LightAnswer::Kind::Stalled, 0};
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  LightAnswer answer{LightAnswer::Kind::Answered, call->value.load(std::memory_order_acquire)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer = {};
  call->~LightCall();
  ::munmap(stack, kLightStack);
  return answer;
}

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

StepAnswers run_bounded_steps(std::chrono::milliseconds limit, std::size_t count,
                              const std::function<Step(std::size_t)>& step) {
  StepAnswers got;
  while (got.answers.size() < count) {
    const ChildRun run = steps_in_child(limit, count, step, got);
    got.stalled = run == ChildRun::Stalled;
    if (run != ChildRun::RunHere) break;
    // Without a child the step runs here, unbounded, as it would without the
    // bound; the steps after it go on in a new child.
    Step here = step(got.answers.size());
    got.answers.push_back(std::move(here.answer));
    if (here.last) break;
  }
  return got;
}

std::optional<std::string> run_bounded(std::chrono::milliseconds limit, const std::function<std::string()>& work) {
  StepAnswers got = run_bounded_steps(limit, 1, [&](std::size_t) { return Step{work(), true}; });
  if (got.stalled) return std::nullopt;
  return std::move(got.answers.front());
}

}  // namespace pk::process
