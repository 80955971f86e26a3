// LD.EXE on a generated tree of directories, against
// `find ROOT -xdev -type d` writing to a file. Both run as child processes
// on the same tree, turn about, best of five, after one warm-up run each;
// LD.EXE must be no slower than find. In runs of their own (not timed) it
// also samples the peak memory of LD.EXE on the whole tree and on a tenth
// of it: a walk that holds only the open path keeps the two about equal.
// (The rusage of a spawned child starts from its parent's peak, so the
// peak is read from the child's own /proc status while it runs.)
//
//   scanners_bench [DIRECTORIES]        (default 100000)

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 5;
constexpr long kLeavesPerMiddle = 100;
constexpr long kMiddlesPerTop = 100;

struct Timing {
  double seconds = 0;
};

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
            const std::string& out_file) {
  std::vector<std::string> env_texts(extra_env);
  for (char** e = environ; *e; ++e) env_texts.emplace_back(*e);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env_texts) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(2);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void check_exit(int status, const std::string& program) {
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", program.c_str());
    std::exit(2);
  }
}

// Runs argv with its standard output in out_file; the wall time.
Timing run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
           const std::string& out_file) {
  const double begin = now();
  const pid_t pid = start(argv, extra_env, out_file);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = now() - begin;
  check_exit(status, argv[0]);
  return Timing{seconds};
}

long high_water_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

// Runs argv as run does, reading its peak resident memory every few
// milliseconds while it runs.
long sampled_peak_kib(const std::vector<std::string>& argv,
                      const std::vector<std::string>& extra_env, const std::string& out_file) {
  const pid_t pid = start(argv, extra_env, out_file);
  long peak = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    peak = std::max(peak, high_water_kib(pid));
    usleep(2000);
  }
  check_exit(status, argv[0]);
  return peak;
}

// Leaves of mixed-case names in an order that is not the sorted one, under
// tops and middles: about `directories` directories in all.
void make_tree(const fs::path& root, long directories) {
  for (long i = 0; i < directories; ++i) {
    const long leaf = (i * 37) % kLeavesPerMiddle;
    const long middle = (i / kLeavesPerMiddle) % kMiddlesPerTop;
    const long top = i / (kLeavesPerMiddle * kMiddlesPerTop);
    char name[64];
    std::snprintf(name, sizeof name, "Top%02ld/mid%03ld/%s%03ld", top, middle,
                  leaf % 2 ? "leaf" : "LEAF", leaf);
    fs::create_directories(root / name);
  }
}

long count_lines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return static_cast<long>(std::count(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>(), '\n'));
}

struct Contest {
  Timing ld;
  Timing find;
  long ld_peak_kib = 0;
};

Contest race(const fs::path& tree, const fs::path& work) {
  const std::vector<std::string> ld_argv{PK_LD_EXE};
  const std::vector<std::string> ld_env{"DOSDRIVES=C=" + tree.string(), "DOSCD=C:\\"};
  const std::vector<std::string> find_argv{"find", tree.string(), "-xdev", "-type", "d"};
  const std::string ld_out = (work / "ld.out").string();
  const std::string find_out = (work / "find.out").string();
  run(ld_argv, ld_env, ld_out);
  run(find_argv, {}, find_out);
  Contest best{{1e9}, {1e9}, 0};
  for (int round = 0; round < kRounds; ++round) {
    const bool ld_first = round % 2 == 0;
    Timing a = run(ld_first ? ld_argv : find_argv, ld_first ? ld_env : std::vector<std::string>{},
                   ld_first ? ld_out : find_out);
    Timing b = run(ld_first ? find_argv : ld_argv, ld_first ? std::vector<std::string>{} : ld_env,
                   ld_first ? find_out : ld_out);
    const Timing& ld = ld_first ? a : b;
    const Timing& fd = ld_first ? b : a;
    if (ld.seconds < best.ld.seconds) best.ld = ld;
    if (fd.seconds < best.find.seconds) best.find = fd;
  }
  best.ld_peak_kib = sampled_peak_kib(ld_argv, ld_env, ld_out);
  // LD's report has a heading, two blank lines and a count beside the
  // directories that find prints one a line.
  const long ld_dirs = count_lines(ld_out) - 4;
  const long find_dirs = count_lines(find_out);
  if (ld_dirs != find_dirs) {
    std::fprintf(stderr, "LD.EXE listed %ld directories, find %ld\n", ld_dirs, find_dirs);
    std::exit(2);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const long directories = argc > 1 ? std::atol(argv[1]) : 100000;
  const fs::path work = fs::temp_directory_path() / ("pk_scanners_bench." + std::to_string(getpid()));
  const fs::path tree = work / "tree";
  const fs::path small = work / "small";
  fs::create_directories(work);
  make_tree(tree, directories);
  make_tree(small, directories / 10);

  const Contest whole = race(tree, work);
  const Contest tenth = race(small, work);
  fs::remove_all(work);

  std::printf("directories            %ld\n", directories);
  std::printf("LD.EXE                 %.3f s  peak %ld KiB\n", whole.ld.seconds, whole.ld_peak_kib);
  std::printf("find -xdev -type d     %.3f s\n", whole.find.seconds);
  std::printf("LD.EXE / find          %.2f\n", whole.ld.seconds / whole.find.seconds);
  std::printf("LD.EXE on a tenth      %.3f s  peak %ld KiB\n", tenth.ld.seconds, tenth.ld_peak_kib);
  const bool ok = whole.ld.seconds <= whole.find.seconds;
  std::printf("%s: LD.EXE is %s than find\n", ok ? "PASS" : "FAIL", ok ? "no slower" : "slower");
  return ok ? 0 : 1;
}
