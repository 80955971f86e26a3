#include "process/last_resort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>

#include "process/write_all.h"

namespace pk::process {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kLeaveBytesMax = 63;

// What a handler may read at any moment: the noted bytes are written into
// the buffer not in use and then made current, so a handler never sees a
// half-written sequence.
struct LeaveBytes {
  char bytes[kLeaveBytesMax];
  std::size_t size;
};
LeaveBytes g_leave[2] = {};
volatile std::sig_atomic_t g_current = 0;

volatile std::sig_atomic_t g_noted = 0;
int g_modes_fd = -1;
int g_out_fd = -1;
termios g_modes{};
const char* g_program_name = "";

// The started program and the scratch file, for a handler: each is read
// whole, and the name is made current before the directory that it lies in.
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<const char*>::is_always_lock_free);
std::atomic<pid_t> g_child{0};
// A few scratch files at once (the listing, and the new GO.BAT and its index
// while they are written beside the scan), a slot each.
constexpr std::size_t kScratchSlots = 8;
struct ScratchSlot {
  std::atomic<bool> taken{false};
  std::atomic<int> dir{-1};
  std::atomic<const char*> name{nullptr};
};
ScratchSlot g_scratch[kScratchSlots];

// Async-signal-safe: kill and unlinkat only. The program goes first, so
// that nothing writes to the scratch file once it is gone; -1 (every
// process) is never a target.
void end_what_was_begun() {
  const pid_t child = g_child.exchange(0);
  if (child != 0 && child != -1) ::kill(child, SIGKILL);
  for (ScratchSlot& slot : g_scratch) {
    const int dir = slot.dir.exchange(-1);
    const char* name = slot.name.load();
    if (dir >= 0 && name != nullptr) ::unlinkat(dir, name, 0);
  }
}

// Async-signal-safe: tcsetattr, write and poll only.
void give_terminal_back() {
  if (g_noted == 0) return;
  g_noted = 0;
  const LeaveBytes& leave = g_leave[g_current];
  if (g_out_fd >= 0) write_all(g_out_fd, std::string_view(leave.bytes, leave.size));
  ::tcsetattr(g_modes_fd, TCSANOW, &g_modes);
}

extern "C" void on_crash_signal(int sig) {
  const int saved_errno = errno;
  end_what_was_begun();
  give_terminal_back();
  // The action is the default again (SA_RESETHAND) and the signal blocked
  // until this handler returns: raised again, it then ends the program.
  ::raise(sig);
  errno = saved_errno;
}

[[noreturn]] void on_terminate() {
  end_what_was_begun();
  give_terminal_back();
  const char* what = "an exception of unknown type";
  if (const std::exception_ptr error = std::current_exception()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  } else {
    what = "an internal fault";
  }
  report_unhandled_error(what);
  ::_exit(1);
}

}  // namespace

void report_unhandled_error(const char* what) {
  write_all(STDERR_FILENO, g_program_name);
  write_all(STDERR_FILENO, ": ended by an error it cannot handle: ");
  write_all(STDERR_FILENO, what);
  write_all(STDERR_FILENO, "\n");
}

void install_last_resort(const char* program_name) {
  g_program_name = program_name;
  std::set_terminate(on_terminate);
  // A stack of its own for the handler, so that a stack overflow's SIGSEGV
  // can still give the terminal back.
  static std::array<char, 64 * 1024> handler_stack;
  stack_t alternate{};
  alternate.ss_sp = handler_stack.data();
  alternate.ss_size = handler_stack.size();
  const bool on_own_stack = ::sigaltstack(&alternate, nullptr) == 0;
  struct sigaction action {};
  action.sa_handler = on_crash_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | (on_own_stack ? SA_ONSTACK : 0);
  for (int sig : kCrashSignals) ::sigaction(sig, &action, nullptr);
}

void note_terminal(int modes_fd, const termios& modes, int out_fd) {
  g_noted = 0;
  g_modes_fd = modes_fd;
  g_modes = modes;
  g_out_fd = out_fd;
  std::atomic_signal_fence(std::memory_order_release);
  g_noted = 1;
}

void note_leave_bytes(std::string_view bytes) {
  const int next = 1 - g_current;
  LeaveBytes& leave = g_leave[next];
  leave.size = std::min(bytes.size(), kLeaveBytesMax);
  std::memcpy(leave.bytes, bytes.data(), leave.size);
  std::atomic_signal_fence(std::memory_order_release);
  g_current = next;
}

void note_standard_terminal() {
  termios modes{};
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &modes) != 0) return;
  note_leave_bytes("\x1b[0m\x1b[?25h");
  note_terminal(STDIN_FILENO, modes, ::isatty(STDOUT_FILENO) != 0 ? STDOUT_FILENO : -1);
}

void forget_terminal() { g_noted = 0; }

RunningChildNoted::RunningChildNoted(pid_t kill_target) : previous_(g_child.exchange(kill_target)) {}

RunningChildNoted::~RunningChildNoted() { g_child.store(previous_); }

ScratchFileNoted::ScratchFileNoted(const std::string& host_dir, const char* name)
    : dir_fd_(::open(host_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
  if (dir_fd_ < 0) return;
  for (ScratchSlot& slot : g_scratch) {
    if (slot.taken.exchange(true)) continue;
    slot_ = &slot;
    slot.name.store(name);
    slot.dir.store(dir_fd_);
    return;
  }
}

ScratchFileNoted::~ScratchFileNoted() {
  if (dir_fd_ < 0) return;
  if (auto* slot = static_cast<ScratchSlot*>(slot_)) {
    slot->dir.store(-1);
    slot->name.store(nullptr);
    slot->taken.store(false);
  }
  ::close(dir_fd_);
}

}  // namespace pk::process
