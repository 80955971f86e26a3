#include "interpreter/host_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "interpreter/line_parsing.h"
#include "text/cp437.h"
#include "dos/paths.h"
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

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const char* dir, int in, int out, int err, char** argv, char** envp,
                             int report_fd, bool own_group) {
  std::signal(SIGPIPE, SIG_DFL);
  if (own_group) {
    ::setpgid(0, 0);
    // Out of the terminal's foreground: a read of the terminal fails rather
    // than stopping the program, which nobody would then wake.
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGTTOU, SIG_IGN);
  }
  if ((in >= 0 && ::dup2(in, STDIN_FILENO) < 0) || (out >= 0 && ::dup2(out, STDOUT_FILENO) < 0) ||
      (err >= 0 && ::dup2(err, STDERR_FILENO) < 0) || ::chdir(dir) != 0) {
    const int error = errno;
    [[maybe_unused]] const ssize_t put = ::write(report_fd, &error, sizeof error);
    ::_exit(127);
  }
  ::execve(argv[0], argv, envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t put = ::write(report_fd, &error, sizeof error);
  ::_exit(127);
}

// True when the child reported that it could not run its program.
bool start_failed(Pipe& report) {
  report.close_write();
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(report.read, &error, sizeof error);
    if (got < 0 && errno == EINTR) continue;
    return got > 0;
  }
}

[[noreturn]] void end_child_and_throw(const Child& child) {
  ::kill(child.kill_target(), SIGKILL);
  while (::waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  process::throw_if_terminated();
  throw process::Interrupted(SIGKILL);  // not reached: a signal was pending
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

// Copies the captured output to the console until the program closes it.
void copy_output(const Child& child, int fd, Console& console) {
  text::Utf8ToCp437Stream convert;
  LineEnds line_ends;
  std::array<char, 4096> chunk;
  for (;;) {
    if (process::pending_termination()) end_child_and_throw(child);
    std::array<pollfd, 2> fds = {pollfd{fd, POLLIN, 0}, pollfd{process::termination_fd(), POLLIN, 0}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents == 0) continue;
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    console.write(line_ends.convert(convert.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)))));
  }
  console.write(line_ends.convert(convert.finish()));
}

int wait_for(const Child& child) {
  for (;;) {
    if (process::pending_termination()) end_child_and_throw(child);
    int status = 0;
    if (::waitpid(child.pid, &status, 0) == child.pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (errno != EINTR) return 127;
  }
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
  const pid_t pid = ::fork();
  if (pid == 0) {
    exec_child(dir.c_str(), input, output, error_output, argv.data(), envp.data(), report.write, own_group);
  }
  if (null_fd >= 0) ::close(null_fd);
  if (pid < 0) return std::nullopt;
  const Child child{pid, own_group};
  // Here as well as in the child, so that its group is there before any end
  // is sent to it.
  if (own_group) ::setpgid(pid, pid);
  const process::RunningChildNoted noted(child.kill_target());
  capture.close_write();
  if (start_failed(report)) {
    wait_for(child);
    return std::nullopt;
  }
  if (capturing) copy_output(child, capture.read, console);
  return wait_for(child);
}

}  // namespace pk::dos
