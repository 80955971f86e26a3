#pragma once
// Finding the program a command names, and starting one as a host program
// with an argument list (no host shell reads anything).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/console.h"
#include "dos/dos.h"

namespace pk::dos {

struct ProgramFile {
  std::string dos_path;   // empty for a host program found on the host's PATH
  std::string host_path;
  bool batch = false;     // a .BAT file, run line by line by the interpreter
};

// NAME.COM, NAME.EXE, NAME.BAT (or NAME as given when it carries one of
// those extensions) in the directory named, else in the current directory
// and then the directories of DOSPATH ("C:\BIN;D:\TOOLS"); failing that, a
// host program of that name on the host's PATH when the name is a bare one.
std::optional<ProgramFile> find_program(const Dos& dos, std::string_view name);

// A file that a started program writes, and how long it may go without
// growing before the program is given up on (none when fd is -1 or the
// limit is zero).
struct StallWatch {
  int fd = -1;
  std::chrono::milliseconds limit{0};
};

// Thrown when a watched program stopped making progress: it was killed and
// is not waited for (it may stay behind in the kernel, waiting for a drive
// that does not answer, until the drive lets it go).
struct ProgramStalled {};

// Where a started program's standard streams go: -1 for the default.
struct ProgramStreams {
  int input = -1;   // default: the terminal when the console is one, else /dev/null
  int output = -1;  // default: the terminal when the console is one, else the console
  StallWatch stall{};
};

// Starts the program in the host directory of the current DOS directory with
// the DOS environment and waits for it. Its output, when not redirected and
// the console is no terminal, is captured and written to the console as
// CP437 with CR LF line ends. The exit status, or nothing when the program could not be started.
// A termination signal while waiting ends the program and throws
// process::Interrupted at once, without waiting for a program that the
// kernel holds; the last way out (a crash) ends it too. A program whose console is not the
// terminal runs in a process group of its own, which either end reaches
// whole, the programs that it started included.
std::optional<int> run_program(const Dos& dos, Console& console, const std::string& host_path,
                               const std::vector<std::string>& arguments, ProgramStreams streams);

}  // namespace pk::dos
