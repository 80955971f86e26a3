#include "scanners/scan_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "process/signals.h"

namespace pk::scan {

namespace {

void complain(std::string_view program, const std::string& message) {
  const std::string text = std::string(program) + ": " + message + "\n";
  [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

// The walk keeps open the directories it will come back to, as many as
// the limit of open files allows (and reaches the others again by name);
// allow as many as the hard limit lets us.
void raise_descriptor_limit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// SIGTERM, SIGHUP and SIGINT end a scanner at their default action, all its
// threads at once, even those waiting for a directory that does not answer
// (as soon as the kernel lets them go). A program that starts it with them
// blocked (say, from a thread that keeps them for another) would leave it
// deaf to them, so they are unblocked here; one that ignores them on
// purpose is obeyed.
void let_ending_signals_in() {
  const sigset_t ending = process::ending_signal_set();
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

}  // namespace

int run_scan(std::string_view program,
             const std::function<void(const DriveTarget&, int root_fd, Output&)>& list) {
  let_ending_signals_in();
  DriveTarget target;
  try {
    target = target_from_environment();
  } catch (const TargetError& e) {
    complain(program, e.what());
    return 1;
  }
  const int root = ::open(target.host_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    complain(program, std::string("drive ") + target.letter + ": not ready (" +
                          target.host_root + ": " + std::strerror(errno) + ")");
    return 1;
  }
  raise_descriptor_limit();
  Output out(STDOUT_FILENO);
  list(target, root, out);
  ::close(root);
  if (!out.flush()) {
    complain(program, std::string("cannot write the listing: ") + std::strerror(out.error()));
    return 1;
  }
  return 0;
}

}  // namespace pk::scan
