// LD.EXE and CHKDSK.EXE /V against the floor of this machine (floor_walker:
// open, read entries, close per directory, on the same number of threads)
// and against fdfind, bfs and find, on the same generated tree, on a given
// number of processors (taskset), all in the same run, turn about. Reports
// the wall time (median and best of the rounds), the processor time (user
// and system, from the child's rusage) and the context switches a
// directory. CHKDSK.EXE /V is also set against the floor with a statx of
// every file ("floor + statx a file") and against the floor with a statx
// of every file and every directory, which is what its totals need of the
// kernel ("floor + statx a file and a directory"). With --cold (as root), the page, dentry and inode caches are
// dropped before every run.
//
//   floor_bench [--cold] [--rounds N] [--cores 1,2,4,11] [--keep DIR]
//               [--other-ld PATH] [--other-chkdsk PATH] [--no-peers]
//               [--wide] [--only NAME]... [DIRECTORIES...]
//
// --keep DIR makes the trees in DIR and leaves them there, and walks a tree
// already made there again, so that before and after a change are measured
// on the very same tree; --other-ld PATH races another build of LD.EXE (the
// one before a change) in the same rounds, and --other-chkdsk PATH another
// CHKDSK.EXE; --no-peers leaves out fdfind, bfs and find; --wide walks a
// hundred wide directories of empty ones instead (bench_tree.h); --only NAME,
// given once for each, keeps beside the floor, LD.EXE and CHKDSK.EXE /V
// only the runs so named (a cold round of every run at 1,000,000
// directories takes minutes). LD.EXE also runs
// as a user runs it, with the number of threads it chooses itself. A report, not a gate: it passes when every thread
// count lists the same bytes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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
#include <sstream>
#include <string>
#include <vector>

#include "bench_run.h"
#include "bench_tree.h"

namespace {

namespace fs = std::filesystem;

using pk::bench::now;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct Sample {
  double wall;
  double cpu;  // user + system
  double switches;
};

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::string out_file;
  std::vector<Sample> samples;
};

pid_t start(const Contender& c) {
  return pk::bench::spawn_to_file(c.argv, c.env, c.out_file, " (bench/install-peers installs the peers)");
}

void drop_caches() {
  sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n";
  drop.flush();
  if (!drop) {
    std::fprintf(stderr, "cannot drop the caches (--cold needs root)\n");
    std::exit(2);
  }
}

Sample timed_run(const Contender& c, bool cold) {
  if (cold) drop_caches();
  const double begin = now();
  const pid_t pid = start(c);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall = now() - begin;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", c.name.c_str());
    std::exit(2);
  }
  return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
          static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Options {
  bool cold = false;
  int rounds = 3;
  std::vector<unsigned> cores{1, 2, 4, 11};
  fs::path keep;
  std::string other_ld;
  std::string other_chkdsk;
  bool peers = true;
  bool wide = false;
  std::vector<std::string> only;
  std::vector<long> sizes;
};

std::vector<unsigned> numbers(const std::string& list) {
  std::vector<unsigned> out;
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(static_cast<unsigned>(std::stoul(item)));
  return out;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cold") o.cold = true;
    else if (arg == "--rounds" && i + 1 < argc) o.rounds = std::atoi(argv[++i]);
    else if (arg == "--cores" && i + 1 < argc) o.cores = numbers(argv[++i]);
    else if (arg == "--keep" && i + 1 < argc) o.keep = argv[++i];
    else if (arg == "--other-ld" && i + 1 < argc) o.other_ld = argv[++i];
    else if (arg == "--other-chkdsk" && i + 1 < argc) o.other_chkdsk = argv[++i];
    else if (arg == "--no-peers") o.peers = false;
    else if (arg == "--wide") o.wide = true;
    else if (arg == "--only" && i + 1 < argc) o.only.emplace_back(argv[++i]);
    else o.sizes.push_back(std::atol(argv[i]));
  }
  if (o.sizes.empty()) o.sizes = {100000, 1000000};
  return o;
}

std::vector<Contender> contenders(const fs::path& tree, const fs::path& work, unsigned cores,
                                  const Options& o) {
  std::vector<Contender> all;
  const std::string cpus = "0-" + std::to_string(cores - 1);
  const std::string threads = "SCANNER_THREADS=" + std::to_string(cores);
  const std::vector<std::string> drive{"DOSDRIVES=C=" + tree.string(), "DOSCD=C:\\", threads};
  auto add = [&](std::string name, std::vector<std::string> argv, std::vector<std::string> env) {
    const bool named = std::find(o.only.begin(), o.only.end(), name) != o.only.end();
    if (!o.only.empty() && all.size() >= 3 && !named) return;  // the first three stay
    std::string file = name + "_" + std::to_string(cores);
    std::replace_if(file.begin(), file.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    argv.insert(argv.begin(), {"taskset", "-c", cpus});
    all.push_back({name, std::move(argv), std::move(env), (work / (file + ".out")).string(), {}});
  };
  const std::string t = std::to_string(cores);
  add("floor", {PK_FLOOR_WALKER, tree.string(), t}, {});
  add("LD.EXE", {PK_LD_EXE}, drive);
  add("CHKDSK.EXE /V", {PK_CHKDSK_EXE, "/v"}, drive);
  if (!o.other_ld.empty()) add("LD.EXE " + o.other_ld, {o.other_ld}, drive);
  if (!o.other_chkdsk.empty()) add("CHKDSK.EXE /V " + o.other_chkdsk, {o.other_chkdsk, "/v"}, drive);
  add("floor + statx a file", {PK_FLOOR_WALKER, tree.string(), t, "files"}, {});
  add("floor, own tables", {PK_FLOOR_WALKER, tree.string(), t, "own-tables"}, {});
  add("floor + statx a file, own tables", {PK_FLOOR_WALKER, tree.string(), t, "files", "own-tables"}, {});
  add("floor + statx a file and a directory", {PK_FLOOR_WALKER, tree.string(), t, "files", "dirs"}, {});
  add("floor + statx a file and a directory, own tables",
      {PK_FLOOR_WALKER, tree.string(), t, "files", "dirs", "own-tables"}, {});
  add("LD.EXE, its own count", {PK_LD_EXE}, {drive[0], drive[1]});
  if (!o.peers) return all;
  add("fdfind -t d", {"fdfind", "-j", t, "-H", "-I", "--one-file-system", "-t", "d", ".", tree.string()}, {});
  if (cores == 1) {
    add("find -xdev -type d", {"find", tree.string(), "-xdev", "-type", "d"}, {});
  }
  add("bfs -xdev -type d", {"bfs", tree.string(), "-xdev", "-type", "d"}, {});
  return all;
}

Sample median(std::vector<Sample> s) {
  std::sort(s.begin(), s.end(), [](const Sample& a, const Sample& b) { return a.wall < b.wall; });
  return s[s.size() / 2];
}

double best(const std::vector<Sample>& s) {
  double b = 1e9;
  for (const Sample& x : s) b = std::min(b, x.wall);
  return b;
}

// The listing of CHKDSK /V up to the status report (free space changes).
std::string chkdsk_listing(const std::string& out) { return out.substr(0, out.find("\r\n\r\n")); }

bool race(long directories, const fs::path& work, const Options& o) {
  const fs::path tree = work / ((o.wide ? "wide" : "tree") + std::to_string(directories));
  if (!fs::exists(tree)) {
    std::printf("making a %stree of %ld directories...\n", o.wide ? "wide " : "", directories);
    std::fflush(stdout);
    if (o.wide) {
      pk::bench::make_wide_tree(tree, directories);
    } else {
      pk::bench::make_tree(tree, directories);
    }
  }
  bool ok = true;
  std::string ld_one, chkdsk_one;
  for (const unsigned cores : o.cores) {
    std::vector<Contender> field = contenders(tree, work, cores, o);
    if (!o.cold)
      for (auto& c : field) timed_run(c, false);  // warm-up
    for (int round = 0; round < o.rounds; ++round)
      for (std::size_t k = 0; k < field.size(); ++k) {
        Contender& c = field[(k + static_cast<std::size_t>(round)) % field.size()];
        c.samples.push_back(timed_run(c, o.cold));
      }
    const double dirs = static_cast<double>(directories);
    const double floor = median(field[0].samples).wall;
    std::printf("\n%ld directories, %u processors, %s cache, %d rounds\n", directories, cores,
                o.cold ? "cold" : "warm", o.rounds);
    std::printf("| run | median | best | / floor | cpu | switches/dir |\n|---|---|---|---|---|---|\n");
    for (auto& c : field) {
      const Sample m = median(c.samples);
      std::printf("| %s | %.3f s | %.3f s | %.2f | %.2f s | %.4f |\n", c.name.c_str(), m.wall, best(c.samples),
                  m.wall / floor, m.cpu, m.switches / dirs);
    }
    for (auto& c : field) {
      if (c.name.rfind("floor + statx a file", 0) == 0)
        std::printf("CHKDSK.EXE /V / %s: %.2f\n", c.name.c_str(),
                    median(field[2].samples).wall / median(c.samples).wall);
      if (c.name == "floor, own tables")
        std::printf("LD.EXE / %s: %.2f\n", c.name.c_str(), median(field[1].samples).wall / median(c.samples).wall);
    }
    const std::string ld = read_file(field[1].out_file);
    const std::string chkdsk = chkdsk_listing(read_file(field[2].out_file));
    for (auto& c : field) {
      const bool other_ld = c.name == "LD.EXE " + o.other_ld || c.name == "LD.EXE, its own count";
      const bool other_chkdsk = c.name == "CHKDSK.EXE /V " + o.other_chkdsk;
      if ((other_ld && read_file(c.out_file) != ld) || (other_chkdsk && chkdsk_listing(read_file(c.out_file)) != chkdsk)) {
        std::printf("FAIL: %s lists other bytes\n", c.name.c_str());
        ok = false;
      }
    }
    if (ld_one.empty()) {
      ld_one = ld;
      chkdsk_one = chkdsk;
    } else if (ld != ld_one || chkdsk != chkdsk_one) {
      std::printf("FAIL: %u threads list other bytes than %u\n", cores, o.cores.front());
      ok = false;
    }
    std::fflush(stdout);
  }
  if (o.keep.empty()) fs::remove_all(tree);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  ::unsetenv("SCANNER_THREADS");  // each run of a scanner says its own, or none
  const fs::path work =
      o.keep.empty() ? fs::temp_directory_path() / ("pk_floor_bench." + std::to_string(getpid())) : o.keep;
  fs::create_directories(work);
  bool ok = true;
  for (const long size : o.sizes) ok = race(size, work, o) && ok;
  if (o.keep.empty()) fs::remove_all(work);
  std::puts(ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
