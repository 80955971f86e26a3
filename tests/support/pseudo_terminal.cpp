/*
 * Gives a test both ends of a terminal pair opened at a chosen size. Bytes typed into the master
 * reach whatever reads the slave, and what is written to the slave is gathered from the master
 * until it falls quiet. The object owns both descriptors; closing the master early, while the
 * slave stays open, acts out a hang-up.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pk::test {

namespace {

winsize window(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  return size;
}

}  // namespace

PseudoTerminal::PseudoTerminal(int rows, int cols) {
  winsize size = window(rows, cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  // openpty takes no close-on-exec flag, so it is set afterwards; a child that inherited the
  // master would keep the terminal from hanging up when close_master runs.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
  close_master();
  if (slave_ >= 0) close(slave_);
}

void PseudoTerminal::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write to the pseudo-terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string PseudoTerminal::output() {
  std::string text;
  char bytes[4096];
  pollfd readable{master_, POLLIN, 0};
  // A writer that pauses for longer than 100 ms ends the collection with the text so far.
  while (poll(&readable, 1, 100) > 0) {
    const ssize_t n = read(master_, bytes, sizeof bytes);
    if (n <= 0) break;
    text.append(bytes, static_cast<std::size_t>(n));
  }
  return text;
}

termios PseudoTerminal::modes() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

void PseudoTerminal::set_size(int rows, int cols) {
  winsize size = window(rows, cols);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PseudoTerminal::close_master() {
  if (master_ >= 0) close(master_);
  // Makes a second call, such as the destructor's after a test's own, close nothing.
  master_ = -1;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace pk::test
