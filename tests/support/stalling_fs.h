#pragma once
// A FUSE file system of the tests' own, mounted on a directory for one
// test: a tree of empty directories and files, any directory of which can
// be made to stop answering (every request about it waits until the kernel
// interrupts it, as a signal for the caller does) or to answer each read
// of it late (the first readdir of each listing). It is unmounted (lazily) and its process ended when the handle
// goes, also when the test fails, and it unmounts itself when the test
// process dies. Where FUSE cannot be mounted, mounted() is false and
// error() says why, and the test skips.

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace pk::test {

struct StallingFsOptions {
  // What it holds, as paths relative to its root ("a", "a/b"); the
  // directories above each are made too.
  std::vector<std::string> dirs{};
  std::vector<std::string> files{};
  // Directories that stop answering from the start ("" is the root).
  std::vector<std::string> hanging{};
  // The same, and their callers stay waiting even when killed, as on a
  // network file system whose server has gone.
  std::vector<std::string> frozen{};
  // Directories each read of which (its first readdir) answers this many
  // milliseconds late.
  std::vector<std::pair<std::string, int>> slow{};
};

class StallingFs {
 public:
  // Mounts on dir, an existing directory.
  StallingFs(const std::filesystem::path& dir, const StallingFsOptions& options);
  ~StallingFs();
  StallingFs(const StallingFs&) = delete;
  StallingFs& operator=(const StallingFs&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return dir_; }

  // From now on every request about the directory waits until interrupted.
  void hang(const std::string& dir);
  // As hang, and a waiting caller stays waiting even when it is killed.
  void freeze(const std::string& dir);
  // From now on each read of the directory answers ms milliseconds late.
  void delay_readdir(const std::string& dir, int ms);
  // The directory answers at once again, the requests waiting now too.
  void answer(const std::string& dir);

  // Waits until a request waits on the directory that does not answer
  // (true), or the timeout passes, or the file system ends (false).
  bool wait_until_waiting(const std::string& dir, std::chrono::milliseconds timeout);
  // The same for a waiting request that the kernel has interrupted.
  bool wait_until_interrupted(const std::string& dir, std::chrono::milliseconds timeout);
  // The same for an interrupt that a frozen directory's request ignored.
  bool wait_until_ignored(const std::string& dir, std::chrono::milliseconds timeout);

 private:
  void start(const StallingFsOptions& options);
  void send(const std::string& line);
  // The next line the file system tells, or "" at its end or the timeout.
  std::string next_line(std::chrono::steady_clock::time_point until);
  bool wait_for_line(const std::string& wanted, std::chrono::milliseconds timeout);
  void end();

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int commands_ = -1;  // its standard input
  int events_ = -1;    // its standard output
  std::string unread_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace pk::test
