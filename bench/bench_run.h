#pragma once
// Running a contender from a benchmark and timing it: a spawn with extra
// environment entries and its output to a file, and a quiet fork in a
// directory with DOSDRIVES set, with the median of its runs.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace pk::bench {

// Seconds on the monotonic clock.
inline double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Starts argv with `env` before this process's environment (getenv finds
// the first entry), its standard output to out_file; exits with 2 and
// "cannot start PROGRAM" plus `hint` when it cannot be started.
inline pid_t spawn_to_file(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& out_file, const char* hint = "") {
  std::vector<std::string> env_texts(env);
  for (char** e = environ; *e; ++e) env_texts.emplace_back(*e);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env_texts) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    std::fprintf(stderr, "cannot start %s%s\n", args[0], hint);
    std::exit(2);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// One quiet run: its milliseconds, its peak resident set, its exit status
// (-1 when a signal ended it).
struct Run {
  double ms = 0;
  long peak_kib = 0;
  int status = -1;
};

// Where a quiet run starts: its directory (none: this one) and the file
// its input comes from (none: this process's input).
struct Place {
  std::filesystem::path cwd;
  std::string input;
};

// In the child: moves to the place, sets DOSDRIVES, points the input at
// the place's file and the output and errors at /dev/null, runs args.
[[noreturn]] inline void exec_quiet(const std::vector<std::string>& args, const Place& place,
                                    const std::string& dosdrives) {
  if (!place.cwd.empty() && ::chdir(place.cwd.c_str()) != 0) ::_exit(126);
  ::setenv("DOSDRIVES", dosdrives.c_str(), 1);
  if (!place.input.empty()) ::dup2(::open(place.input.c_str(), O_RDONLY), 0);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::dup2(null, 2);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Runs args quietly at `place` with DOSDRIVES set, timed from the fork to
// the wait.
inline Run run_quiet(const std::vector<std::string>& args, const Place& place, const std::string& dosdrives) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) exec_quiet(args, place, dosdrives);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Run r;
  r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  r.peak_kib = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The middle of the values (the upper middle of an even count).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median time of some runs, their highest peak and their worst status.
struct Stats {
  double median = 0;
  long peak_kib = 0;
  int status = 0;
};

inline Stats stats(const std::vector<Run>& runs) {
  std::vector<double> ms;
  Stats s;
  for (const Run& r : runs) {
    ms.push_back(r.ms);
    s.peak_kib = std::max(s.peak_kib, r.peak_kib);
    s.status = std::max(s.status, r.status);
  }
  s.median = median(ms);
  return s;
}

}  // namespace pk::bench
