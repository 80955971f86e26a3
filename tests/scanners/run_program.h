#pragma once
// Runs a built program with a given environment and working directory and
// collects what it writes.

#include <string>
#include <vector>

namespace pk::test {

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct ProgramLaunch {
  std::string program;            // host path of the executable
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> env;   // the whole environment, NAME=VALUE
  std::string cwd;
  // When the tests run as root: run as the unprivileged user "nobody", for
  // whom permission bits really hold, from a copy of the program that
  // "nobody" can reach wherever the build directory lies.
  bool unprivileged = false;
  // When set, standard output goes to this host file instead of the pipe.
  std::string stdout_path;
  // When not 0, the program starts with this many open files at most (the
  // soft and the hard limit, as `ulimit -n` sets them).
  unsigned open_files = 0;
};

ProgramRun run_program(const ProgramLaunch& launch);

}  // namespace pk::test
