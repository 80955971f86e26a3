/*
 * Starts a program in a child process and returns its exit status with what it wrote to standard
 * output and error. run_program picks the executable: the given one or, for an unprivileged launch
 * by root, a temporary copy that must outlive the child. run_started forks; the child sets itself
 * up and becomes the program, while the parent closes its own write ends, reads both pipes to
 * their ends and only then waits for the status.
 */
#include "scanners/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "support/c_strings.h"
#include "support/temp_dir.h"

namespace pk::test {

namespace {

constexpr unsigned kNobody = 65534;

// A failed open, privilege drop, chdir or limit ends the child with 126 and a failed execve with
// 127; the caller sees these as the program's status.
[[noreturn]] void become_program(const ProgramLaunch& launch, const std::string& program,
                                 bool drop_privileges, int out_fd, int err_fd) {
  // Opened before the privileges go, and without O_CREAT, so the file must already exist.
  if (!launch.stdout_path.empty()) out_fd = ::open(launch.stdout_path.c_str(), O_WRONLY);
  if (out_fd < 0) _exit(126);
  ::dup2(out_fd, STDOUT_FILENO);
  ::dup2(err_fd, STDERR_FILENO);
  if (drop_privileges) {
    // setuid comes last, because without root the groups could no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(126);
  }
  if (::chdir(launch.cwd.c_str()) != 0) _exit(126);
  if (launch.open_files > 0) {
    const struct rlimit limit {launch.open_files, launch.open_files};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  }
  // argv[0] stays the launch's own path even when a copy is executed.
  std::vector<std::string> argv_texts{launch.program};
  argv_texts.insert(argv_texts.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env_texts = launch.env;
  const auto argv = test::c_strings(argv_texts);
  const auto envp = test::c_strings(env_texts);
  ::execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

namespace fs = std::filesystem;

// The program copied into a directory of its own that every user may enter,
// for a user who cannot reach the build directory (a checkout below a
// directory of mode 0700, such as /root or one made by mktemp -d).
class ReachableCopy {
 public:
  explicit ReachableCopy(const std::string& program) {
    constexpr auto kOpen = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir_.path(), kOpen);
    path_ = dir_.path() / fs::path(program).filename();
    fs::copy_file(program, path_);
    fs::permissions(path_, kOpen);
  }
  std::string path() const { return path_.string(); }

 private:
  TempDir dir_;
  fs::path path_;
};

// Reads both pipes to their ends, so that neither can fill and stall.
void drain(int out_fd, int err_fd, ProgramRun& run) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A closed write end may raise POLLHUP without POLLIN, so whatever event comes leads to a
      // read, which then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        // poll passes over negative descriptors.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

ProgramRun run_started(const ProgramLaunch& launch, const std::string& program, bool drop_privileges) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) become_program(launch, program, drop_privileges, out_pipe[1], err_pipe[1]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProgramRun run;
  // Waiting first could hang: a program that fills a pipe blocks until someone reads.
  drain(out_pipe[0], err_pipe[0], run);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

ProgramRun run_program(const ProgramLaunch& launch) {
  if (launch.unprivileged && ::geteuid() == 0) {
    const ReachableCopy copy(launch.program);
    return run_started(launch, copy.path(), true);
  }
  return run_started(launch, launch.program, false);
}

}  // namespace pk::test
