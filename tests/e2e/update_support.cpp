/*
 * Runs pathkite as a child with its output on two pipes, gathers what it writes and how it ends,
 * and drives the same job through the menu for comparison. The pipes are drained without blocking,
 * while waiting and when the text is asked for. The fake scanners are shell scripts that report
 * through files: one holds their process ids, temp.fil shows how far the listing got, and a gate
 * file lets the gated one go on.
 */
#include "e2e/update_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/c_strings.h"

extern char** environ;

namespace pk::e2e::flows {

namespace {

// Stops at end of file and at an error alike. An empty nonblocking pipe is such an error (EAGAIN),
// so this returns at once; on a blocking descriptor it would hold until the writer ended.
void read_all(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    into.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

PipedRun::PipedRun(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& cwd, const std::optional<std::string>& dosdrives) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const std::string path = (fs::path(PK_BUILD_DIR) / program).string();
  std::vector<std::string> argv_texts{path};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  std::vector<std::string> env_texts;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    // Settings from the test's own environment are dropped, so an absent dosdrives really means
    // unset. The = in the prefix spares variables with a longer name.
    if (!entry.starts_with("DOSDRIVES=") && !entry.starts_with("DOSPATH="))
      env_texts.emplace_back(entry);
  }
  if (dosdrives) env_texts.push_back("DOSDRIVES=" + *dosdrives);
  std::vector<char*> argv = test::c_strings(argv_texts);
  std::vector<char*> envp = test::c_strings(env_texts);
  const std::string dir = cwd.string();

  // Strings and arrays are built before this point: in a parent with several threads the child may
  // make only async-signal-safe calls until execve, and allocating is not one.
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setsid();  // no controlling terminal
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) _exit(126);
    ::execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  ::fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  ::fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

// An empty status_ means that the child has not been reaped and pid_ is still its own; after that
// the number may belong to another process.
PipedRun::~PipedRun() {
  if (!status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(out_fd_);
  ::close(err_fd_);
}

void PipedRun::drain() {
  read_all(out_fd_, out_);
  read_all(err_fd_, err_);
}

// Draining in every round keeps a child with much output from blocking on a full pipe and so not
// ending. Once known, the status is kept, and later calls return it without waiting.
std::optional<ExitStatus> PipedRun::wait(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!status_) {
    drain();
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      ExitStatus status;
      if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
      if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
      status_ = status;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Picks up what the child wrote between the loop's last drain and its end.
  drain();
  return status_;
}

void PipedRun::signal(int sig) const { ::kill(pid_, sig); }

const std::string& PipedRun::err() {
  drain();
  return err_;
}

const std::string& PipedRun::out() {
  drain();
  return out_;
}

UpdateResult run_update(const World& world, const std::optional<std::string>& dosdrives,
                        const std::vector<std::string>& extra_args) {
  std::vector<std::string> args{"--update"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  PipedRun run("pathkite", args, world.work(), dosdrives);
  const std::optional<ExitStatus> status = run.wait();
  if (!status) ADD_FAILURE() << "pathkite --update still running";
  return {status.value_or(ExitStatus{}), run.out(), run.err()};
}

std::string create_update_from_menu(PtySession& s, const World& world) {
  s.send("1");
  EXPECT_TRUE(shows(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
  const std::string go_bat = file_bytes(world.work() / "GO.BAT");
  s.send(" ");
  EXPECT_TRUE(main_menu_ready(s));
  return go_bat;
}

std::string menu_go_bat(const World& world, const std::string& dosdrives) {
  Launch launch = world.launch();
  launch.dosdrives = dosdrives;
  PtySession s(launch);
  EXPECT_TRUE(main_menu_ready(s));
  const std::string go_bat = create_update_from_menu(s, world);
  EXPECT_TRUE(exits_through_the_menu(s));
  return go_bat;
}

// The process id is written after the first line; 400 rounds of 0.05 s make the 20 s limit.
// D:\PARTIAL is an argument for %s, not part of the format, so printf leaves its backslash alone.
GatedScanner::GatedScanner(const World& world) {
  world.fake_scanner("GATE", "printf '%s\\r\\n' 'D:\\PARTIAL'\necho $$ > '" + pid_file_.string() +
                                 "'\ni=0\nwhile [ ! -e '" + gate_.string() +
                                 "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
                                 "printf '%s\\r\\n' 'D:\\OPENED'");
}

bool GatedScanner::waiting(const World& world) const {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < end) {
    if (!file_bytes(pid_file_).empty() &&
        file_bytes(world.work() / "temp.fil") == "D:\\PARTIAL\r\n")
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void GatedScanner::open() const { write_bytes(gate_, ""); }

bool GatedScanner::ended() const {
  const std::string pid = file_bytes(pid_file_);
  const std::string stat = file_bytes("/proc/" + pid.substr(0, pid.find('\n')) + "/stat");
  return stat.empty() || stat.find(") Z ") != std::string::npos;
}

namespace {

// True when the process is gone, or is a zombie that nobody waits for.
bool process_ended(const std::string& pid) {
  const std::string stat = file_bytes("/proc/" + pid + "/stat");
  // "PID (NAME) STATE ...": the name may hold blanks and parentheses.
  const auto close = stat.rfind(')');
  // In "4711 (sh) Z 1" the four characters from the parenthesis on are ") Z ", a zombie. No
  // parenthesis at all means that no stat file was there to read.
  return close == std::string::npos || stat.compare(close, 4, ") Z ") == 0;
}

}  // namespace

// The background sleep inherits the listing as its output. $$ is the script and $! the sleep, in
// the order in which gone() reads them.
HoldingScanner::HoldingScanner(const World& world) {
  world.fake_scanner("HOLD", "printf '%s\\r\\n' 'D:\\PARTIAL'\nsleep 30 &\necho \"$$ $!\" > '" +
                                 pid_file_.string() + "'\nwait\nprintf '%s\\r\\n' 'D:\\HELD'");
}

bool HoldingScanner::waiting(const World& world) const {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < end) {
    // The newline ends the line of process ids, so both numbers are there for gone() to read.
    if (file_bytes(pid_file_).find('\n') != std::string::npos &&
        file_bytes(world.work() / "temp.fil") == "D:\\PARTIAL\r\n")
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// False at once when the file does not hold two process ids; otherwise both processes share one
// deadline.
bool HoldingScanner::gone() const {
  std::istringstream pids(file_bytes(pid_file_));
  std::string scanner, started;
  if (!(pids >> scanner >> started)) return false;
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  while (!process_ended(scanner) || !process_ended(started)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace pk::e2e::flows
