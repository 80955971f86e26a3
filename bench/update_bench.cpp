// pathkite --update against the main menu's Create/Update on the same tree
// of 100,000 directories, scanned by LD.EXE, and both against the scanner
// alone writing the same listing to a file, in the same run:
//   - the menu's item in a pseudo-terminal, from the key to the success
//     screen (the peer);
//   - pathkite --update with standard error on a pipe, as a timer runs it,
//     from its start to its end;
//   - pathkite --update in a pseudo-terminal, showing its progress;
//   - LD.EXE alone on the drive, its listing to a file beside GO.BAT;
//   - with --before BUILD_DIR, the menu's item and the piped update of
//     another build (the one before a change) as well.
// Wall time, processor time (the scanner's included, as both wait for it)
// and peak memory are the best of eight rounds (five above 200,000
// directories), turn about. Memory is the program's own: VmHWM (every
// resident page, the shared code pages of the libraries included) and the
// largest private memory seen (RssAnon, sampled every millisecond). The
// update runs must cost no more than the menu's item in time and private
// memory (5% allowed for noise); the progress on a terminal may add the
// 64 KiB of the thread that draws it; the piped update and the menu's item
// may take at most 1.1 times the scanner alone.
//
//   update_bench [DIRECTORIES] [--before BUILD_DIR]       (default 100000)

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_tree.h"
#include "e2e/pty_session.h"
#include "support/c_strings.h"
#include "support/pseudo_terminal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using namespace std::chrono_literals;

constexpr double kNoise = 1.05;
// How much longer than the scanner alone a whole Create/Update may take.
constexpr double kOverTheScan = 1.10;
// What the progress on a terminal may add: the stack, the thread's own
// blocks and the buffers of the thread that follows the listing.
constexpr long kProgressThreadKib = 64;
constexpr std::string_view kSuccess = "The GO.BAT file has been successfully created!";

// The peak of the program's own memory; nothing before it has started (a
// child not yet past its exec shows the bench's memory).
long status_kib(pid_t pid, std::string_view field) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(comm, name) || name != "pathkite") return 0;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field)) return std::atol(line.c_str() + field.size());
  return 0;
}

// The peak of all resident pages (shared code pages of the libraries
// included), and the private (anonymous) pages now.
long vm_hwm_kib(pid_t pid) { return status_kib(pid, "VmHWM:"); }
long rss_anon_kib(pid_t pid) { return status_kib(pid, "RssAnon:"); }

struct Cost {
  Seconds wall{1e9};
  Seconds cpu{1e9};
  long peak_kib = 1L << 40;     // VmHWM
  long private_kib = 1L << 40;  // the largest RssAnon seen, sampled every millisecond
  std::vector<double> walls;    // of every round, for the median
  void keep_best(const Cost& run) {
    walls.push_back(run.wall.count());
    wall = std::min(wall, run.wall);
    cpu = std::min(cpu, run.cpu);
    peak_kib = std::min(peak_kib, run.peak_kib);
    private_kib = std::min(private_kib, run.private_kib);
  }
  void sample(pid_t pid) {
    peak_kib = std::max(peak_kib, vm_hwm_kib(pid));
    private_kib = std::max(private_kib, rss_anon_kib(pid));
  }
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "update_bench: %s\n", what.c_str());
  std::exit(2);
}

// User and system time of a live process and of the children it has waited for.
Seconds processor_time_with_children(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 14; ++i) fields >> field;
  long times[4] = {};
  for (long& t : times) fields >> t;
  return Seconds(static_cast<double>(times[0] + times[1] + times[2] + times[3]) /
                 static_cast<double>(sysconf(_SC_CLK_TCK)));
}

Seconds children_time() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return Seconds(seconds(usage.ru_utime) + seconds(usage.ru_stime));
}

pk::e2e::Launch launch_in(const fs::path& work, const std::string& dosdrives) {
  pk::e2e::Launch launch;
  launch.cwd = work;
  launch.dosdrives = dosdrives;
  return launch;
}

// The menu's item of the program given: from the key to the success screen.
Cost menu_run(const std::string& pathkite, const fs::path& work, const std::string& dosdrives) {
  pk::e2e::Launch launch = launch_in(work, dosdrives);
  launch.program = pathkite;
  pk::e2e::PtySession session(launch);
  if (!session.wait_for_text(9, 25, " 1  Create/Update GO.BAT File "))
    fail("no main menu:\n" + session.screen_text());
  const Seconds cpu_before = processor_time_with_children(session.pid());
  const auto start = Clock::now();
  Cost cost;
  cost.peak_kib = 0;
  cost.private_kib = 0;
  session.send("1");
  if (!session.wait_until(
          [&] {
            cost.sample(session.pid());
            return session.row_text(14, 17, static_cast<int>(kSuccess.size())) == kSuccess;
          },
          300s))
    fail("no success screen:\n" + session.screen_text());
  cost.wall = Clock::now() - start;
  cost.cpu = processor_time_with_children(session.pid()) - cpu_before;
  cost.sample(session.pid());
  session.send("x");
  session.wait_for_text(9, 25, " 1  Create/Update GO.BAT File ");
  session.send("5");
  session.wait_exit();
  return cost;
}

// This process's environment with DOSDRIVES set to the drives.
std::vector<std::string> environment_with_drives(const std::string& dosdrives) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("DOSDRIVES=")) env.emplace_back(*e);
  env.push_back("DOSDRIVES=" + dosdrives);
  return env;
}

// pathkite --update with standard error on a pipe (drained after the end;
// it holds nothing on success).
Cost piped_update(const std::string& pathkite, const fs::path& work, const std::string& dosdrives) {
  std::vector<std::string> env = environment_with_drives(dosdrives);
  std::vector<char*> envp = pk::test::c_strings(env);
  std::string arg0 = pathkite;
  std::string arg1 = "--update";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  int err_pipe[2];
  if (pipe(err_pipe) != 0) fail("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  posix_spawn_file_actions_addchdir_np(&actions, work.c_str());

  const Seconds cpu_before = children_time();
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, pathkite.c_str(), &actions, nullptr, argv, envp.data()) != 0) fail("spawn");
  close(err_pipe[1]);
  Cost cost;
  cost.peak_kib = 0;
  cost.private_kib = 0;
  int status = 0;
  for (;;) {
    cost.sample(pid);
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(1ms);
  }
  cost.wall = Clock::now() - start;
  cost.cpu = children_time() - cpu_before;
  char err[4096];
  const ssize_t got = read(err_pipe[0], err, sizeof err);
  close(err_pipe[0]);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got > 0)
    fail("pathkite --update failed: " +
         std::string(err, got > 0 ? static_cast<std::size_t>(got) : 0));
  return cost;
}

// pathkite --update in a pseudo-terminal of its own, drawing its progress;
// what it draws is read as it comes and looked at after the end.
Cost terminal_update(const std::string& pathkite, const fs::path& work,
                     const std::string& dosdrives) {
  std::vector<std::string> env = environment_with_drives(dosdrives);
  std::vector<char*> envp = pk::test::c_strings(env);
  std::string arg0 = pathkite;
  std::string arg1 = "--update";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  const pk::test::PseudoTerminal terminal(25, 80);
  const int master = terminal.master();
  const int slave = terminal.slave();

  const Seconds cpu_before = children_time();
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    if (chdir(work.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  Cost cost;
  cost.peak_kib = 0;
  cost.private_kib = 0;
  std::string shown;
  char chunk[4096];
  int status = 0;
  for (;;) {
    cost.sample(pid);
    for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;)
      shown.append(chunk, static_cast<std::size_t>(got));
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(1ms);
  }
  cost.wall = Clock::now() - start;
  cost.cpu = children_time() - cpu_before;
  for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;)
    shown.append(chunk, static_cast<std::size_t>(got));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    fail("pathkite --update in a terminal failed:\n" + shown);
  if (shown.find("GO.BAT written: ") == std::string::npos) fail("no last line:\n" + shown);
  return cost;
}

// LD.EXE alone on drive D:, its listing to the file given, from its start
// to its end.
Cost scanner_alone(const std::string& ld, const fs::path& listing, const std::string& dosdrives) {
  std::vector<std::string> env = environment_with_drives(dosdrives);
  env.push_back("DOSCD=D:\\");
  std::vector<char*> envp = pk::test::c_strings(env);
  std::string arg0 = ld;
  char* argv[] = {arg0.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const Seconds cpu_before = children_time();
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, ld.c_str(), &actions, nullptr, argv, envp.data()) != 0) fail("spawn LD.EXE");
  int status = 0;
  waitpid(pid, &status, 0);
  Cost cost;
  cost.wall = Clock::now() - start;
  cost.cpu = children_time() - cpu_before;
  cost.peak_kib = 0;
  cost.private_kib = 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("LD.EXE alone failed");
  return cost;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

double median_wall(const Cost& cost) {
  std::vector<double> walls = cost.walls;
  std::sort(walls.begin(), walls.end());
  return walls.empty() ? 0 : walls[walls.size() / 2];
}

void print(const char* name, const Cost& cost) {
  std::printf("%-32s %7.3f s wall (median %.3f) %7.3f s cpu %6.2f MiB VmHWM %6.2f MiB private\n", name,
              cost.wall.count(), median_wall(cost), cost.cpu.count(), static_cast<double>(cost.peak_kib) / 1024,
              static_cast<double>(cost.private_kib) / 1024);
}

// The contestants of a run, each with its best.
struct Field {
  Cost menu, piped, terminal, alone, menu_before, piped_before;
  std::string menu_go_bat, update_go_bat, before_go_bat;
};

void one_round(int round, Field& f, const fs::path& work, const std::string& dosdrives,
               const std::string& pathkite, const std::string& before) {
  const int contestants = before.empty() ? 4 : 6;
  for (int turn = 0; turn < contestants; ++turn) {
    switch ((round + turn) % contestants) {
      case 0:
        f.menu.keep_best(menu_run(pathkite, work, dosdrives));
        f.menu_go_bat = read_file(work / "GO.BAT");
        break;
      case 1:
        f.piped.keep_best(piped_update(pathkite, work, dosdrives));
        f.update_go_bat = read_file(work / "GO.BAT");
        break;
      case 2:
        f.terminal.keep_best(terminal_update(pathkite, work, dosdrives));
        break;
      case 3:
        f.alone.keep_best(scanner_alone(PK_BUILD_DIR "/LD.EXE", work / "ALONE.FIL", dosdrives));
        break;
      case 4:
        f.menu_before.keep_best(menu_run(before, work, dosdrives));
        break;
      default:
        f.piped_before.keep_best(piped_update(before, work, dosdrives));
        f.before_go_bat = read_file(work / "GO.BAT");
    }
  }
}

// The best run's time over the scanner's best, and the medians' ratio.
double over_the_scan(const char* name, const Cost& run, const Cost& alone) {
  const double ratio = run.wall / alone.wall;
  std::printf("%-32s %7.3f x the scanner alone (medians: %.3f x)\n", name, ratio,
              median_wall(run) / median_wall(alone));
  return ratio;
}

}  // namespace

int main(int argc, char** argv) {
  long directories = 100000;
  std::string before;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--before" && i + 1 < argc)
      before = (fs::path(argv[++i]) / "pathkite").string();
    else
      directories = std::atol(argv[i]);
  }
  const int rounds = directories > 200000 ? 5 : 8;
  char pattern[] = "/tmp/pkupdate.XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const fs::path dir = pattern;
  const fs::path work = dir / "c" / "WORK";
  fs::create_directories(work);
  fs::create_directories(dir / "t" / "BIN");
  fs::copy_file(fs::path(PK_BUILD_DIR) / "LD.EXE", dir / "t" / "BIN" / "LD.EXE");
  pk::bench::make_wide_tree(dir / "d", directories);
  std::ofstream(work / "PATHKITE.SET", std::ios::binary) << "LD\r\nT:\\BIN\r\nD\r\n";
  const std::string dosdrives =
      "C=" + (dir / "c").string() + ";D=" + (dir / "d").string() + ";T=" + (dir / "t").string();
  const std::string pathkite = (fs::path(PK_BUILD_DIR) / "pathkite").string();

  Field f;
  // Turn about, each round starting with the next contestant.
  for (int round = 0; round < rounds; ++round) one_round(round, f, work, dosdrives, pathkite, before);
  const long blocks =
      static_cast<long>(std::count(f.update_go_bat.begin(), f.update_go_bat.end(), '\n') - 8) / 4;
  std::printf("tree: %ld directories on D:, scanned by LD.EXE; best of %d\n", blocks, rounds);
  print("menu's Create/Update (terminal)", f.menu);
  print("pathkite --update (pipe)", f.piped);
  print("pathkite --update (terminal)", f.terminal);
  print("LD.EXE alone, to a file", f.alone);
  if (!before.empty()) {
    print("before: menu's Create/Update", f.menu_before);
    print("before: pathkite --update (pipe)", f.piped_before);
  }
  const double piped_over = over_the_scan("pathkite --update (pipe)", f.piped, f.alone);
  const double menu_over = over_the_scan("menu's Create/Update (terminal)", f.menu, f.alone);
  if (!before.empty()) {
    over_the_scan("before: pathkite --update (pipe)", f.piped_before, f.alone);
    over_the_scan("before: menu's Create/Update", f.menu_before, f.alone);
  }
  const bool same = !f.menu_go_bat.empty() && f.menu_go_bat == f.update_go_bat &&
                    (before.empty() || f.before_go_bat == f.update_go_bat);
  std::printf("same GO.BAT: %s\n", same ? "yes" : "NO");
  const Cost& menu = f.menu;
  fs::remove_all(dir);
  const auto no_dearer = [&](const Cost& run, long extra_kib) {
    return run.wall <= menu.wall * kNoise && run.cpu <= menu.cpu * kNoise &&
           static_cast<double>(run.private_kib) <=
               static_cast<double>(menu.private_kib) * kNoise + static_cast<double>(extra_kib);
  };
  const bool ok = same && no_dearer(f.piped, 0) && no_dearer(f.terminal, kProgressThreadKib) &&
                  piped_over <= kOverTheScan && menu_over <= kOverTheScan;
  std::puts(ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
