/*
 * Runs a helper file system as a child process and talks to it in lines of text: commands go down
 * a socket that is its standard input, events come back through a pipe from its standard output.
 * The constructor describes the tree and the stalled directories, sends the mount command last and
 * waits for the answer, so mounted() is settled when it returns. The wait functions read events in
 * order and drop those that do not match. Ending closes the socket and sees the child gone before
 * it detaches what may be left of the mount.
 */
#include "support/stalling_fs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace pk::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The file system's program, built beside the tests where libfuse3-dev is
// installed; empty where it is not.
constexpr const char* kProgram = PK_STALLING_FS;

constexpr auto kStartTime = 10s;
constexpr auto kEndTime = 5s;

bool ended_within(pid_t pid, std::chrono::milliseconds time) {
  const auto until = Clock::now() + time;
  // Checks at least once, even for a time of zero. A true result means the child has been reaped,
  // so its pid must not be used again.
  do {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(5ms);
  } while (Clock::now() < until);
  return false;
}

// The lazy unmount of a FUSE mount whose process has gone, as root and as
// any other user.
void unmount_lazily(const std::filesystem::path& dir) {
  // EINVAL means the directory is not a mount point and ENOENT that it is gone, so nothing is left
  // to do; other errors, such as EPERM for an ordinary user, go on to fusermount3.
  if (::umount2(dir.c_str(), MNT_DETACH) == 0 || errno == EINVAL || errno == ENOENT) return;
  std::string program = "fusermount3";
  std::string options = "-uqz";
  std::string where = dir.string();
  char* argv[] = {program.data(), options.data(), where.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) ::waitpid(pid, nullptr, 0);
}

}  // namespace

StallingFs::StallingFs(const std::filesystem::path& dir, const StallingFsOptions& options) : dir_(dir) {
  if (std::strlen(kProgram) == 0) {
    error_ = "the tests' FUSE file system was not built (libfuse3-dev is missing)";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    error_ = std::string("/dev/fuse cannot be used: ") + std::strerror(errno);
    return;
  }
  start(options);
}

StallingFs::~StallingFs() { end(); }

void StallingFs::start(const StallingFsOptions& options) {
  int commands[2];
  int events[2];
  // Close-on-exec keeps other spawned programs from holding the command end open, which would
  // withhold the end of input that end() relies on.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0) {
    error_ = std::string("socketpair: ") + std::strerror(errno);
    return;
  }
  if (::pipe2(events, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    ::close(commands[0]);
    ::close(commands[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 lose close-on-exec, so of these descriptors the child keeps just its
  // standard input and output.
  posix_spawn_file_actions_adddup2(&actions, commands[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, events[1], STDOUT_FILENO);
  std::string program = kProgram;
  std::string where = dir_.string();
  char* argv[] = {program.data(), where.data(), nullptr};
  const int spawned = ::posix_spawn(&pid_, kProgram, &actions, nullptr, argv, environ);
  // The child's ends are closed here as well: while this process held the pipe's write end, a
  // child that died would not show as end of file in next_line.
  posix_spawn_file_actions_destroy(&actions);
  ::close(commands[1]);
  ::close(events[1]);
  commands_ = commands[0];
  events_ = events[0];
  if (spawned != 0) {
    pid_ = -1;
    error_ = std::string("cannot start ") + kProgram + ": " + std::strerror(spawned);
    return;
  }
  for (const std::string& path : options.dirs) send("dir " + path);
  for (const std::string& path : options.files) send("file " + path);
  for (const std::string& path : options.hanging) send("hang " + path);
  for (const std::string& path : options.frozen) send("freeze " + path);
  for (const auto& [path, ms] : options.slow) send("delay " + std::to_string(ms) + " " + path);
  send("mount");
  const std::string answer = next_line(Clock::now() + kStartTime);
  mounted_ = answer == "mounted";
  if (!mounted_) {
    error_ = answer.empty() ? "the FUSE file system did not start" : "FUSE: " + answer;
    // mounted_ is false here, so this stops the child without trying an unmount.
    end();
  }
}

void StallingFs::hang(const std::string& dir) { send("hang " + dir); }

void StallingFs::freeze(const std::string& dir) { send("freeze " + dir); }

void StallingFs::delay_readdir(const std::string& dir, int ms) {
  send("delay " + std::to_string(ms) + " " + dir);
}

void StallingFs::answer(const std::string& dir) { send("answer " + dir); }

bool StallingFs::wait_until_waiting(const std::string& dir, std::chrono::milliseconds timeout) {
  return wait_for_line("waiting " + dir, timeout);
}

bool StallingFs::wait_until_interrupted(const std::string& dir, std::chrono::milliseconds timeout) {
  return wait_for_line("interrupted " + dir, timeout);
}

bool StallingFs::wait_until_ignored(const std::string& dir, std::chrono::milliseconds timeout) {
  return wait_for_line("ignored " + dir, timeout);
}

void StallingFs::send(const std::string& line) {
  if (commands_ < 0) return;
  const std::string text = line + "\n";
  // A socket, so that a file system that has gone raises no SIGPIPE.
  for (std::size_t at = 0; at < text.size();) {
    const ssize_t put = ::send(commands_, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    at += static_cast<std::size_t>(put);
  }
}

std::string StallingFs::next_line(Clock::time_point until) {
  for (;;) {
    // Buffered lines are handed out first, even past the deadline. One read may bring several
    // lines, and a partial one stays in unread_ for the next round or call.
    const std::size_t end = unread_.find('\n');
    if (end != std::string::npos) {
      std::string line = unread_.substr(0, end);
      unread_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (events_ < 0 || left.count() <= 0) return "";
    pollfd ready{events_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left is worked out afresh.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(events_, buffer, sizeof buffer);
    if (got <= 0) return "";
    unread_.append(buffer, static_cast<std::size_t>(got));
  }
}

bool StallingFs::wait_for_line(const std::string& wanted, std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  // Lines read before the wanted one are lost, so waits must follow the order of the events:
  // waiting for a later event first discards the earlier one.
  for (std::string line; !(line = next_line(until)).empty();)
    if (line == wanted) return true;
  return false;
}

// Its end of input makes it unmount and end; one that does not end in
// time is killed and its mount detached here.
void StallingFs::end() {
  if (commands_ >= 0) ::close(commands_);
  commands_ = -1;
  // The test of pid_ matters because kill with -1 would signal every process it may reach.
  if (pid_ > 0 && !ended_within(pid_, kEndTime)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  // Comes after the child has ended; if the child unmounted itself, umount2 gives EINVAL and
  // nothing more is done.
  if (mounted_) unmount_lazily(dir_);
  mounted_ = false;
  if (events_ >= 0) ::close(events_);
  events_ = -1;
}

}  // namespace pk::test
