#include "interpreter/host_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "interpreter/line_parsing.h"
#include "text/cp437.h"
#include "dos/paths.h"
#include "process/children.h"
#include "process/last_resort.h"
#include "process/signals.h"
#include "text/ascii.h"

namespace pk::dos {

namespace {

constexpr std::array<std::string_view, 3> kProgramExtensions = {".COM", ".EXE", ".BAT"};

bool has_program_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = text::ascii_upper(file_name.substr(dot));
  for (std::string_view known : kProgramExtensions) {
    if (extension == known) return true;
  }
  return false;
}

// The directory part of a name ("C:\NU\" of "C:\NU\LD", "D:" of "D:LD"),
// empty when it names none.
std::string_view directory_part(std::string_view name) {
  const auto slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) return name.substr(0, slash + 1);
  if (drive_named(name)) return name.substr(0, 2);
  return {};
}

std::vector<std::string> search_directories(const Dos& dos, std::string_view name) {
  if (const auto dir = directory_part(name); !dir.empty()) return {std::string(dir)};
  std::vector<std::string> dirs = {""};
  dirs.insert(dirs.end(), dos.search_path().begin(), dos.search_path().end());
  return dirs;
}

std::string in_directory(const std::string& dir, std::string_view file_name) {
  if (dir.empty() || dir.back() == '\\' || dir.back() == ':') return dir + std::string(file_name);
  return dir + "\\" + std::string(file_name);
}

bool is_host_program(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<ProgramFile> find_host_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find_first_of("\\/:") != std::string_view::npos) return std::nullopt;
  const std::string host_name = text::cp437_to_utf8(name);
  std::string_view rest = path;
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
    if (dir.empty() || dir.front() != '/') continue;  // only absolute entries
    if (const std::string candidate = dir + "/" + host_name; is_host_program(candidate)) {
      return ProgramFile{"", candidate, false};
    }
  }
  return std::nullopt;
}

// A descriptor that the child gets, and that the parent closes after it.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) ::close(std::exchange(read, -1));
  }
  void close_write() {
    if (write >= 0) ::close(std::exchange(write, -1));
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// A started program: its process id, and whether it leads a process group
// of its own, which its end reaches whole (the programs it started too).
struct Child {
  pid_t pid = -1;
  bool own_group = false;
  pid_t kill_target() const { return own_group ? -pid : pid; }
};

// The highest descriptor open now, for the child to look at no further.
int highest_descriptor() {
  int highest = 2;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) highest = std::max(highest, std::atoi(entry->d_name));
    ::closedir(dir);
    return highest;
  }
  return 1023;
}

// In the child: the program's own descriptors (all close on exec) are
// closed before the change of directory, which may wait for a drive that
// does not answer: a child left behind there holds no lock and no file.
void close_own_descriptors(int highest, int keep) {
  for (int fd = 3; fd <= highest; ++fd) {
    const int flags = fd == keep ? 0 : ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC)) ::close(fd);
  }
}

struct ChildStart {
  const char* dir;
  int in, out, err;
  char** argv;
  char** envp;
  int report_fd;
  bool own_group;
  int highest_fd;
  pid_t parent;
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const ChildStart& start) {
  // The program ends with the one that started it, even one killed
  // outright: a program in a group of its own is reached by no other end.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != start.parent) ::_exit(127);
  std::signal(SIGPIPE, SIG_DFL);
  if (start.own_group) {
    ::setpgid(0, 0);
    // Out of the terminal's foreground: a read of the terminal fails rather
    // than stopping the program, which nobody would then wake.
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGTTOU, SIG_IGN);
  }
  const bool streams_set = (start.in < 0 || ::dup2(start.in, STDIN_FILENO) >= 0) &&
                           (start.out < 0 || ::dup2(start.out, STDOUT_FILENO) >= 0) &&
                           (start.err < 0 || ::dup2(start.err, STDERR_FILENO) >= 0);
  if (streams_set) close_own_descriptors(start.highest_fd, start.report_fd);
  if (!streams_set || ::chdir(start.dir) != 0) {
    const int error = errno;
    [[maybe_unused]] const ssize_t put = ::write(start.report_fd, &error, sizeof error);
    ::_exit(127);
  }
  ::execve(start.argv[0], start.argv, start.envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t put = ::write(start.report_fd, &error, sizeof error);
  ::_exit(127);
}

// How long a child that was told to end may take before it is left to the
// kernel: one waiting for a drive that does not answer is never waited for.
constexpr auto kEndGrace = std::chrono::milliseconds(200);
// The longest sleep between two looks at the watched file's growth.
constexpr auto kWatchTick = std::chrono::milliseconds(250);

[[noreturn]] void end_child_and_throw(const Child& child, int sig) {
  process::give_up_child(child.pid, child.kill_target(), kEndGrace);
  throw process::Interrupted(sig);
}

// Host line ends (LF) as the console's (CR LF); CR LF stays as it is.
class LineEnds {
 public:
  std::string convert(std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == '\n' && last_ != '\r') out.push_back('\r');
      out.push_back(c);
      last_ = c;
    }
    return out;
  }

 private:
  char last_ = '\0';
};

// Watches a started program: an ending signal ends it and throws
// Interrupted; a watched output file that does not grow for the stall
// limit ends it and throws ProgramStalled. Neither waits for a child that
// the kernel holds.
class Supervisor {
 public:
  Supervisor(const Child& child, const StallWatch& watch)
      : child_(child), watch_(watch), pid_fd_(static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0))) {}
  ~Supervisor() {
    if (pid_fd_ >= 0) ::close(pid_fd_);
  }
  Supervisor(const Supervisor&) = delete;
  Supervisor& operator=(const Supervisor&) = delete;

  // Waits until fd (or, at -1, the child's end) is ready; false when only
  // the tick passed.
  bool wait_ready(int fd) {
    check();
    const int wanted = fd >= 0 ? fd : pid_fd_;
    std::array<pollfd, 2> fds = {pollfd{process::termination_fd(), POLLIN, 0}, pollfd{wanted, POLLIN, 0}};
    const int count = wanted >= 0 ? 2 : 1;
    const int ready = ::poll(fds.data(), count, wait_milliseconds(wanted >= 0));
    return ready > 0 && count == 2 && fds[1].revents != 0;
  }

  int wait_for_end() {
    for (;;) {
      wait_ready(-1);
      int status = 0;
      const pid_t got = ::waitpid(child_.pid, &status, WNOHANG);
      if (got == child_.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      if (got < 0 && errno != EINTR) return 127;
    }
  }

 private:
  void check() {
    if (const int sig = process::pending_termination()) end_child_and_throw(child_, sig);
    if (!watching()) return;
    struct stat info {};
    const auto now = std::chrono::steady_clock::now();
    if (::fstat(watch_.fd, &info) == 0 && info.st_size != size_) {
      size_ = info.st_size;
      last_growth_ = now;
    }
    if (now - last_growth_ >= watch_.limit) {
      process::give_up_child(child_.pid, child_.kill_target(), kEndGrace);
      throw ProgramStalled{};
    }
  }
  bool watching() const { return watch_.fd >= 0 && watch_.limit.count() > 0; }
  // The wait before the next look: a fraction of the stall limit while a
  // file is watched; otherwise none (-1) when a descriptor wakes the wait,
  // and a tick when none can (no descriptor for the child's end).
  int wait_milliseconds(bool woken_by_descriptor) const {
    if (watching()) return static_cast<int>(std::min(kWatchTick, watch_.limit / 4 + std::chrono::milliseconds(1)).count());
    return woken_by_descriptor ? -1 : static_cast<int>(kWatchTick.count());
  }

  Child child_;
  StallWatch watch_;
  int pid_fd_;
  off_t size_ = -1;
  std::chrono::steady_clock::time_point last_growth_ = std::chrono::steady_clock::now();
};

// True when the child reported that it could not run its program. Its
// change of directory and its exec may wait for a drive that does not
// answer: the wait is the supervisor's, which an ending signal or the stall
// limit ends.
bool start_failed(Supervisor& supervisor, Pipe& report) {
  report.close_write();
  // Without the pipe the child cannot tell: the start counts as made.
  if (report.read < 0) return false;
  int error = 0;
  for (;;) {
    if (!supervisor.wait_ready(report.read)) continue;
    const ssize_t got = ::read(report.read, &error, sizeof error);
    if (got < 0 && errno == EINTR) continue;
    return got > 0;
  }
}

// Copies the captured output to the console until the program closes it.
void copy_output(Supervisor& supervisor, int fd, Console& console) {
  text::Utf8ToCp437Stream convert;
  LineEnds line_ends;
  std::array<char, 4096> chunk;
  for (;;) {
    if (!supervisor.wait_ready(fd)) continue;
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    console.write(line_ends.convert(convert.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)))));
  }
  console.write(line_ends.convert(convert.finish()));
}

}  // namespace

std::optional<ProgramFile> find_program(const Dos& dos, std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::string_view file_name = name.substr(directory_part(name).size());
  std::vector<std::string> candidates;
  if (has_program_extension(file_name)) {
    candidates.emplace_back(file_name);
  } else if (file_name.find('.') == std::string_view::npos) {
    for (std::string_view extension : kProgramExtensions) candidates.push_back(std::string(file_name) + std::string(extension));
  }
  for (const std::string& dir : search_directories(dos, name)) {
    for (const std::string& candidate : candidates) {
      const std::string path = in_directory(dir, candidate);
      if (dos.exists(path) && !dos.is_directory(path)) {
        return ProgramFile{dos.full_path(path), dos.host_path(path), text::ascii_upper(candidate).ends_with(".BAT")};
      }
    }
  }
  return find_host_program(name);
}

std::optional<int> run_program(const Dos& dos, Console& console, const std::string& host_path,
                               const std::vector<std::string>& arguments, ProgramStreams streams) {
  std::vector<std::string> argv_texts = {host_path};
  for (const std::string& argument : arguments) argv_texts.push_back(text::cp437_to_utf8(argument));
  std::vector<std::string> env_texts = dos.program_environment();
  const std::string dir = dos.current_host_directory();
  std::vector<char*> argv = c_strings(argv_texts);
  std::vector<char*> envp = c_strings(env_texts);

  const bool terminal = console.is_terminal();
  int null_fd = -1;
  if (streams.input < 0 && !terminal) null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int input = streams.input >= 0 ? streams.input : null_fd;
  Pipe capture;
  const bool capturing = !terminal;
  const int output = streams.output >= 0 ? streams.output : (capturing ? capture.write : -1);
  const int error_output = capturing ? capture.write : -1;

  Pipe report;
  // A program that does not share the terminal with us gets a process group
  // of its own; one at the terminal stays in ours, its foreground.
  const bool own_group = !terminal;
  process::reap_given_up();
  const ChildStart start{dir.c_str(), input, output, error_output, argv.data(), envp.data(),
                         report.write, own_group, highest_descriptor(), ::getpid()};
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(start);
  if (null_fd >= 0) ::close(null_fd);
  if (pid < 0) return std::nullopt;
  const Child child{pid, own_group};
  // Here as well as in the child, so that its group is there before any end
  // is sent to it.
  if (own_group) ::setpgid(pid, pid);
  const process::RunningChildNoted noted(child.kill_target());
  capture.close_write();
  Supervisor supervisor(child, streams.stall);
  if (start_failed(supervisor, report)) {
    supervisor.wait_for_end();
    return std::nullopt;
  }
  if (capturing) copy_output(supervisor, capture.read, console);
  return supervisor.wait_for_end();
}

}  // namespace pk::dos
