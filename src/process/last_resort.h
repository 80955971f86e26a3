#pragma once
// The way out when the program cannot end in order: a crash signal
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or std::terminate (an exception
// that nobody catches, which ends the program without unwinding). Either
// way, with only what is safe in a signal handler, the program that it
// started and is waiting for is ended (SIGKILL, its process group when it
// has one of its own, as an ending signal ends it), the scratch file noted
// here is removed, and the terminal gets back the modes noted here and the
// bytes that put its attributes and cursor right; then the signal, raised
// again, ends the program as it would have, or std::terminate ends it with
// status 1 and one line on standard error.

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>

namespace pk::process {

// Installs the handlers; program_name (which must outlive the program)
// begins the line on standard error.
void install_last_resort(const char* program_name);

// The terminal to give back: the descriptor whose modes are set, the modes,
// and the descriptor the bytes go to (-1 for none).
void note_terminal(int modes_fd, const termios& modes, int out_fd);
// The bytes written to the terminal first (at most 63; longer ones are cut).
void note_leave_bytes(std::string_view bytes);
// For a program that leaves the terminal's modes as it found them: the
// terminal of standard input and output (when they are one) as it is now,
// given back with its attributes reset and the cursor shown.
void note_standard_terminal();
// The one line on standard error for an error that the program cannot
// handle (what it says), after the program's name.
void report_unhandled_error(const char* what);
// The terminal was given back in order: nothing is left to do.
void forget_terminal();

// While one lives, the last way out ends the started program: kill_target
// is its process id, or the negated id of its process group.
class RunningChildNoted {
 public:
  explicit RunningChildNoted(pid_t kill_target);
  ~RunningChildNoted();
  RunningChildNoted(const RunningChildNoted&) = delete;
  RunningChildNoted& operator=(const RunningChildNoted&) = delete;

 private:
  pid_t previous_;
};

// While one lives, the last way out removes the file name (a text that
// outlives it, such as a literal) from the host directory host_dir, which
// is opened here: the handler needs no path of its own, only unlinkat on
// that descriptor. A directory that cannot be opened notes nothing; a few
// files may be noted at once, and one more than that is not noted.
class ScratchFileNoted {
 public:
  ScratchFileNoted(const std::string& host_dir, const char* name);
  ~ScratchFileNoted();
  ScratchFileNoted(const ScratchFileNoted&) = delete;
  ScratchFileNoted& operator=(const ScratchFileNoted&) = delete;

 private:
  int dir_fd_;
  void* slot_ = nullptr;  // where the handler finds it
};

}  // namespace pk::process
