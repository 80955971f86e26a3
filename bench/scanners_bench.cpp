// LD.EXE and CHKDSK.EXE /V on generated trees, with 1, 2, 4, 8 and all
// threads, against `find -xdev -type d` (and `find -xdev` for CHKDSK),
// `bfs -xdev -type d` and the parallel finder `fdfind`, all in the same run,
// turn about, best of some rounds after one warm-up run each, with the peak
// memory of each from runs of their own (the child's VmHWM in /proc, read
// while it runs: the rusage of a spawned child starts from its parent's
// peak). The peers come from bench/install-peers.
//
//   scanners_bench [DIRECTORIES...]        (default 100000 1000000)
//
// It passes when, on every tree, LD.EXE with all threads takes at most
// 0.15 of find's time (0.2 from 1,000,000 directories), CHKDSK.EXE /V at
// most as much of find -xdev's, LD.EXE on two processors at most 0.75 of
// its one-thread walk there, every thread count lists the same bytes, and
// no peak exceeds 32 MiB.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_run.h"
#include "bench_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr long kMaxPeakKiB = 32 * 1024;

using pk::bench::now;

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<std::string> env;  // added to this process's environment
  std::string out_file;
  double best = 1e9;
  long peak_kib = 0;
};

pid_t start(const Contender& c) {
  return pk::bench::spawn_to_file(c.argv, c.env, c.out_file, " (bench/install-peers installs the peers)");
}

void check_exit(int status, const Contender& c) {
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", c.name.c_str());
    std::exit(2);
  }
}

double timed_run(const Contender& c) {
  const double begin = now();
  const pid_t pid = start(c);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = now() - begin;
  check_exit(status, c);
  return seconds;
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

long sampled_peak_kib(const Contender& c) {
  const pid_t pid = start(c);
  long peak = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    peak = std::max(peak, high_water_kib(pid));
    usleep(2000);
  }
  check_exit(status, c);
  return peak;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

struct Field {
  std::vector<Contender> all;
  Contender& operator[](const std::string& name) {
    for (auto& c : all)
      if (c.name == name) return c;
    std::fprintf(stderr, "no contender %s\n", name.c_str());
    std::exit(2);
  }
};

Field contenders(const fs::path& tree, const fs::path& work) {
  Field field;
  const std::vector<std::string> drive{"DOSDRIVES=C=" + tree.string(), "DOSCD=C:\\"};
  auto add = [&](std::string name, std::vector<std::string> argv, std::vector<std::string> env) {
    std::string file = name;
    std::replace_if(file.begin(), file.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    field.all.push_back({name, std::move(argv), std::move(env), (work / (file + ".out")).string()});
  };
  add("find -xdev -type d", {"find", tree.string(), "-xdev", "-type", "d"}, {});
  add("find -xdev", {"find", tree.string(), "-xdev"}, {});
  add("bfs -xdev -type d", {"bfs", tree.string(), "-xdev", "-type", "d"}, {});
  add("fdfind -t d", {"fdfind", "-H", "-I", "--one-file-system", "-t", "d", ".", tree.string()}, {});
  const std::string all = std::to_string(usable_processors());
  for (const std::string threads : {"1", "2", "4", "8", all.c_str()}) {
    std::vector<std::string> env = drive;
    env.push_back("SCANNER_THREADS=" + threads);
    add("LD.EXE, threads " + threads, {PK_LD_EXE}, env);
    add("CHKDSK.EXE /V, threads " + threads, {PK_CHKDSK_EXE, "/v"}, env);
  }
  // Two processors: the walk as it sets itself up there, against one thread.
  add("LD.EXE on 2 processors", {"taskset", "-c", "0,1", PK_LD_EXE}, drive);
  std::vector<std::string> one = drive;
  one.push_back("SCANNER_THREADS=1");
  add("LD.EXE, threads 1, on 2 processors", {"taskset", "-c", "0,1", PK_LD_EXE}, one);
  return field;
}

// The listing of CHKDSK /V up to the status report, which tells the free
// space of a disk that other programs write to meanwhile.
std::string chkdsk_listing(const std::string& out) { return out.substr(0, out.find("\r\n\r\n")); }

struct TreeResult {
  long directories;
  Field field;
  bool ok = true;
};

TreeResult race(long directories, const fs::path& work) {
  const fs::path tree = work / ("tree" + std::to_string(directories));
  std::printf("making a tree of %ld directories...\n", directories);
  std::fflush(stdout);
  pk::bench::make_tree(tree, directories);
  TreeResult result{directories, contenders(tree, work)};
  Field& field = result.field;
  const int rounds = directories >= 1000000 ? 3 : 5;
  for (auto& c : field.all) timed_run(c);  // warm-up
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < field.all.size(); ++k) {
      Contender& c = field.all[(k + static_cast<std::size_t>(round) * 3) % field.all.size()];
      c.best = std::min(c.best, timed_run(c));
    }
  }
  for (auto& c : field.all) c.peak_kib = sampled_peak_kib(c);

  // Every thread count lists the same bytes.
  const std::string all = std::to_string(usable_processors());
  const std::string ld_one = read_file(field["LD.EXE, threads 1"].out_file);
  const std::string chkdsk_one = chkdsk_listing(read_file(field["CHKDSK.EXE /V, threads 1"].out_file));
  for (const std::string threads : {"2", "4", "8", all.c_str()}) {
    if (read_file(field["LD.EXE, threads " + threads].out_file) != ld_one ||
        chkdsk_listing(read_file(field["CHKDSK.EXE /V, threads " + threads].out_file)) != chkdsk_one) {
      std::printf("FAIL: %s threads list other bytes than one\n", threads.c_str());
      result.ok = false;
    }
  }
  fs::remove_all(tree);
  return result;
}

void report(TreeResult& r) {
  Field& f = r.field;
  const std::string all = std::to_string(usable_processors());
  const double find_dirs = f["find -xdev -type d"].best;
  const double find_all = f["find -xdev"].best;
  std::printf("\n%ld directories (warm cache, best of the rounds)\n", r.directories);
  std::printf("| run | time | / find | peak |\n|---|---|---|---|\n");
  for (auto& c : f.all) {
    const double peer = c.name.starts_with("CHKDSK") || c.name == "find -xdev" ? find_all : find_dirs;
    std::printf("| %s | %.3f s | %.3f | %.1f MiB |\n", c.name.c_str(), c.best, c.best / peer,
                static_cast<double>(c.peak_kib) / 1024);
  }
  const double limit = r.directories >= 1000000 ? 0.2 : 0.15;
  const double ld = f["LD.EXE, threads " + all].best / find_dirs;
  const double chkdsk = f["CHKDSK.EXE /V, threads " + all].best / find_all;
  const double two = f["LD.EXE on 2 processors"].best / f["LD.EXE, threads 1, on 2 processors"].best;
  long peak = 0;
  for (auto& c : f.all)
    if (c.name.starts_with("LD") || c.name.starts_with("CHKDSK")) peak = std::max(peak, c.peak_kib);
  std::printf("LD.EXE / find -xdev -type d: %.3f (limit %.2f)\n", ld, limit);
  std::printf("CHKDSK.EXE /V / find -xdev: %.3f (limit %.2f)\n", chkdsk, limit);
  std::printf("LD.EXE on 2 processors / its one thread there: %.3f (limit 0.75)\n", two);
  std::printf("largest peak of the scanners: %.1f MiB (limit 32)\n", static_cast<double>(peak) / 1024);
  if (ld > limit || chkdsk > limit || two > 0.75 || peak > kMaxPeakKiB) r.ok = false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  const fs::path work = fs::temp_directory_path() / ("pk_scanners_bench." + std::to_string(getpid()));
  fs::create_directories(work);
  std::vector<TreeResult> results;
  for (const long size : sizes) results.push_back(race(size, work));
  fs::remove_all(work);
  bool ok = true;
  for (auto& r : results) {
    report(r);
    ok = ok && r.ok;
  }
  std::puts(ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
