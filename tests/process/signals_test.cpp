// The termination handlers change the whole process, so every case runs in
// a child of its own (a death test) and reports by its exit status.

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "process/signals.h"
#include "screen/terminal.h"
#include "support/pseudo_terminal.h"

namespace pk {
namespace {

// Runs the checks in the child: exit status 0 when all held, else the
// number of the first that failed.
[[noreturn]] void run_checks(const std::function<int()>& checks) { _exit(checks()); }

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

class TerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignal, IsRecordedSignalledOnThePipeAndThrown) {
  const int sig = GetParam();
  EXPECT_EXIT(run_checks([sig] {
                process::install_termination_handlers();
                if (process::pending_termination() != 0) return 1;
                if (process::termination_fd() < 0 || readable(process::termination_fd())) return 2;
                process::throw_if_terminated();
                raise(sig);
                if (process::pending_termination() != sig) return 3;
                if (!readable(process::termination_fd())) return 4;
                try {
                  process::throw_if_terminated();
                  return 5;
                } catch (const process::Interrupted& interrupted) {
                  if (interrupted.signal != sig) return 6;
                }
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Each, TerminationSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST(TerminationHandlers, DoNotRestartBlockingCalls) {
  EXPECT_EXIT(run_checks([] {
                process::install_termination_handlers();
                for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
                  struct sigaction current {};
                  sigaction(sig, nullptr, &current);
                  if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) return 1;
                  if ((current.sa_flags & SA_RESTART) != 0) return 2;
                }
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST(TerminationHandlers, TheFirstSignalIsTheOneReported) {
  EXPECT_EXIT(run_checks([] {
                process::install_termination_handlers();
                raise(SIGHUP);
                raise(SIGTERM);
                return process::pending_termination() == SIGHUP ? 0 : 1;
              }),
              ::testing::ExitedWithCode(0), "");
}

// A signal that arrives while the menu polls the keyboard ends the poll,
// and the terminal is restored on the way out.
TEST(TerminationHandlers, EndTheKeyboardWaitAndTheTerminalIsRestored) {
  EXPECT_EXIT(run_checks([] {
                const test::PseudoTerminal pty;
                const int slave = pty.slave();
                const termios before = pty.modes();
                process::install_termination_handlers();
                try {
                  auto opening = screen::TerminalDevice::open(slave, slave, "xterm");
                  if (!opening.device) return 2;
                  raise(SIGTERM);
                  opening.device->read_key();
                  return 3;
                } catch (const process::Interrupted& interrupted) {
                  if (interrupted.signal != SIGTERM) return 4;
                }
                const termios after = pty.modes();
                if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag) return 5;
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pk
