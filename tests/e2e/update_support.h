#pragma once
// pathkite --update and its kin as the world of the flows runs them: with
// standard error on a pipe (no terminal), standard input on /dev/null,
// and a deadline on every wait; and a scanner that holds a scan open until
// the test lets it go.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "e2e/flows_support.h"

namespace pk::e2e::flows {

class PipedRun {
 public:
  // program: a file of the build directory, or an absolute path.
  // dosdrives: nothing leaves DOSDRIVES unset.
  PipedRun(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
           const std::optional<std::string>& dosdrives);
  ~PipedRun();
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  // Waits for the end; nothing when the deadline passed first.
  std::optional<ExitStatus> wait(std::chrono::milliseconds deadline = kDeadline);
  void signal(int sig) const;
  // What the program wrote so far.
  const std::string& err();
  const std::string& out();

 private:
  void drain();

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  std::optional<ExitStatus> status_;
};

// pathkite --update in the world's start-up directory, to its end.
struct UpdateResult {
  ExitStatus status;
  std::string out;
  std::string err;
};
UpdateResult run_update(const World& world, const std::optional<std::string>& dosdrives,
                        const std::vector<std::string>& extra_args = {});

// The main menu's Create/Update in a running session, through to the main
// menu again; GO.BAT as it wrote it.
std::string create_update_from_menu(PtySession& s, const World& world);
// GO.BAT as the main menu's Create/Update writes it in the world under the
// given DOSDRIVES, the program then left through the menu.
std::string menu_go_bat(const World& world, const std::string& dosdrives);

// A scanner in T:\GATE standing in for LD.EXE: it appends D:\PARTIAL to the
// listing, then waits (20 s at most) until the gate file exists, then lists
// D:\OPENED and ends.
class GatedScanner {
 public:
  explicit GatedScanner(const World& world);
  static constexpr const char* kSettings = "LD\r\nT:\\GATE\r\nD\r\n";
  // The blocks that a run through the open gate writes.
  static constexpr const char* kBlocks =
      ":PARTIAL\r\nD:\r\nCD \\PARTIAL\r\nGOTO END\r\n"
      ":OPENED\r\nD:\r\nCD \\OPENED\r\nGOTO END\r\n";

  // The scanner has written its first line and waits.
  bool waiting(const World& world) const;
  void open() const;
  bool ended() const;

 private:
  TempDir scratch_;
  fs::path gate_ = scratch_.path() / "GATE";
  fs::path pid_file_ = scratch_.path() / "scanner.pid";
};

// A scanner in T:\HOLD standing in for LD.EXE: it appends D:\PARTIAL to the
// listing, then waits (30 s) for a program that it started itself, which
// holds the listing open as its output too.
class HoldingScanner {
 public:
  explicit HoldingScanner(const World& world);
  static constexpr const char* kSettings = "LD\r\nT:\\HOLD\r\nD\r\n";

  // The scanner has written its line and waits.
  bool waiting(const World& world) const;
  // The scanner and the program it started have ended (or are zombies that
  // nobody waits for), by the deadline.
  bool gone() const;

 private:
  TempDir scratch_;
  fs::path pid_file_ = scratch_.path() / "scanner.pid";
};

}  // namespace pk::e2e::flows
