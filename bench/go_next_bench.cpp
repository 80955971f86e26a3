// go NAME for a label that 10,000 blocks carry, and the next of it (go NAME
// again from the first one's directory), on a GO.BAT of 1,000,000 blocks
// laid out as a scan lists a home directory of projects (parents first,
// most "src" inside node_modules), with and without GO.IDX, against
// grep -m1 -n -x -F finding the first of those label lines; then the
// chooser's filtering alone (the list in memory, a text of 1, 2 and 3
// characters, and texts with a slash, which match the whole path) against
// fzf --filter TEXT on the same list of paths, and the
// chooser's memory (the list read and filtered, in a process of its own).
//
// Limits: with the index, go NAME and its next under 10 ms ("a few
// milliseconds") and no slower than grep -m1 in the same rounds; the
// filtering under 16 ms for each text; the chooser's peak memory on
// 1,000,000 directories at most 64 MiB.
//
//   go_next_bench [ROUNDS [PROJECTS [EARLIER]]]   (default 9 rounds, 1000
//       projects of 1000 directories: 1,000,000 blocks; EARLIER: the
//       pathkite of another build, run turn about with this one's on the
//       same GO.BAT, with an index of its own)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_run.h"
#include "jump/directory_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kFewMs = 10.0;
constexpr double kFrameMs = 16.0;
constexpr long kMostChooserKib = 64 * 1024;

using pk::bench::median;
using pk::bench::Run;
using pk::bench::Stats;
using pk::bench::stats;

// Runs a program in a directory, with DOSDRIVES set, its input from
// `input` (or /dev/null) and its output to /dev/null.
Run run(const std::vector<std::string>& args, const fs::path& cwd, const std::string& dosdrives,
        const std::string& input = "/dev/null") {
  return pk::bench::run_quiet(args, {cwd, input}, dosdrives);
}

// One project of 1000 directories: its sources, docs, a build and a
// node_modules of 98 packages, nine of which have a src of their own.
void write_project(std::FILE* go_bat, std::FILE* paths, int p) {
  char base[64];
  std::snprintf(base, sizeof base, "\\home\\ann\\work\\p%03d", p);
  const auto block = [&](const std::string& below) {
    const std::string path = base + below;
    const std::string label = path.substr(path.rfind('\\') + 1);
    std::fprintf(go_bat, ":%s\r\nC:\r\nCD %s\r\nGOTO END\r\n", label.c_str(), path.c_str());
    std::fprintf(paths, "C:%s\n", path.c_str());
  };
  block("");
  block("\\src");
  for (int m = 0; m < 10; ++m) block("\\src\\mod" + std::to_string(m));
  block("\\docs");
  block("\\node_modules");
  static const char* const kInside[] = {"lib", "test", "dist", "bin", "doc", "types", "esm", "cjs"};
  for (int k = 0; k < 98; ++k) {
    const std::string pkg = "\\node_modules\\pkg" + std::to_string(k);
    block(pkg);
    block(pkg + (k < 9 ? "\\src" : "\\spec"));
    for (const char* inside : kInside) block(pkg + "\\" + inside);
  }
  block("\\build");
  for (const char* out : {"\\build\\a", "\\build\\b", "\\build\\c", "\\build\\d", "\\build\\e"}) block(out);
}

// GO.BAT (and the list of its paths, one a line) of `projects` projects.
long make_go_bat(const fs::path& root, int projects) {
  std::FILE* go_bat = std::fopen((root / "PK/GO.BAT").c_str(), "wb");
  std::FILE* paths = std::fopen((root / "paths.txt").c_str(), "wb");
  std::fputs("@ECHO OFF\r\nIF %1x==x GOTO --------\r\nGOTO %1\r\n", go_bat);
  std::fputs(":\\\r\nC:\r\nCD \\\r\nGOTO END\r\n:home\r\nC:\r\nCD \\home\r\nGOTO END\r\n", go_bat);
  std::fputs(":ann\r\nC:\r\nCD \\home\\ann\r\nGOTO END\r\n:work\r\nC:\r\nCD \\home\\ann\\work\r\nGOTO END\r\n", go_bat);
  std::fputs("C:\\\nC:\\home\nC:\\home\\ann\nC:\\home\\ann\\work\n", paths);
  for (int p = 0; p < projects; ++p) write_project(go_bat, paths, p);
  std::fputs(":--------\r\nECHO.\r\nECHO SYNTAX: GO directory\r\nECHO.\r\n:END\r\n", go_bat);
  std::fclose(go_bat);
  std::fclose(paths);
  return 4L + 1000L * projects;
}

// The chooser's list read and filtered in a process of its own: its peak.
long chooser_peak_kib(const fs::path& go_bat) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(go_bat.c_str(), O_RDONLY);
    const pk::jump::DirectoryList list = pk::jump::DirectoryList::read(fd, pk::jump::SkipList::standard());
    std::vector<std::uint32_t> out;
    for (const char* text : {"", "s", "sr", "src"}) list.filter(text, out);
    ::_exit(out.empty() ? 1 : 0);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const int projects = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
  const std::string pathkite = std::string(PK_BUILD_DIR) + "/pathkite";
  char pattern[] = "/tmp/go_next_bench.XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  fs::create_directories(root / "PK");
  const std::string dosdrives = "C=" + root.string();
  const std::string home = (root / "PK").string();
  const long blocks = make_go_bat(root, projects);
  for (const char* dir : {"home/ann/work/p000/src", "home/ann/work/p001/src", "home/ann/work/p500/src"}) {
    fs::create_directories(root / dir);
  }
  bool pass = true;

  std::printf("%ld blocks, %d of them labelled src; %d runs each, medians\n\n", blocks, 10 * projects, rounds);
  std::printf(
      "| index | go src (first) | go src again (next) | go p500/src | grep -m1 -n -x -F ':src\\r' | peak KiB go |\n");
  std::printf("|---|---|---|---|---|---|\n");
  const std::string first_dir = (root / "home/ann/work/p000/src").string();
  // Each build has a home of its own, GO.BAT linked into it before any
  // index is made, so that each makes and reads its own GO.IDX.
  std::vector<std::pair<std::string, std::string>> builds = {{"this build", pathkite}};
  if (argc > 3) {
    fs::create_directories(root / "PK2");
    fs::create_hard_link(root / "PK/GO.BAT", root / "PK2/GO.BAT");
    builds.emplace_back("earlier build", argv[3]);
  }
  const auto home_of = [&](std::size_t b) { return (root / (b == 0 ? "PK" : "PK2")).string(); };
  for (const bool indexed : {false, true}) {
    for (std::size_t b = 0; b < builds.size(); ++b) {
      fs::remove(fs::path(home_of(b)) / "GO.IDX");
      if (indexed) run({builds[b].second, "--complete", home_of(b), "--", "x"}, "/", dosdrives);  // makes GO.IDX
    }
    std::vector<std::vector<Run>> first(builds.size()), next(builds.size()), narrowed(builds.size());
    std::vector<Run> grep, start;
    for (int r = 0; r < rounds; ++r) {
      // The floor: the start and end of the process alone.
      start.push_back(run({pathkite, "--help"}, "/", dosdrives));
      for (std::size_t b = 0; b < builds.size(); ++b) {
        const std::string& program = builds[b].second;
        first[b].push_back(run({program, "--jump", home_of(b), "--pwd", "/", "--", "src"}, "/", dosdrives));
        next[b].push_back(run({program, "--jump", home_of(b), "--pwd", first_dir, "--", "src"}, "/", dosdrives));
        narrowed[b].push_back(run({program, "--jump", home_of(b), "--pwd", "/", "--", "p500/src"}, "/", dosdrives));
      }
      grep.push_back(run({"grep", "-m1", "-n", "-x", "-F", ":src\r", "GO.BAT"}, root / "PK", dosdrives));
    }
    const Stats g = stats(grep);
    std::printf("| (pathkite --help, the process's start and end: %.2f ms) | | | | | |\n", stats(start).median);
    for (std::size_t b = 0; b < builds.size(); ++b) {
      const Stats f = stats(first[b]), n = stats(next[b]), w = stats(narrowed[b]);
      if (f.status != 0 || n.status != 0 || w.status != 0) pass = false;
      std::printf("| %s%s | %.2f ms | %.2f ms | %.2f ms | %.2f ms | %ld |\n", indexed ? "GO.IDX" : "none",
                  builds.size() > 1 ? (", " + builds[b].first).c_str() : "", f.median, n.median, w.median, g.median,
                  std::max({f.peak_kib, n.peak_kib, w.peak_kib}));
      if (b == 0 && indexed && (f.median > kFewMs || n.median > kFewMs)) pass = false;
      if (b == 0 && indexed && (f.median > g.median || n.median > g.median)) pass = false;
    }
  }

  // Measured before this process holds a list of its own, which the child
  // would count as its own.
  const long peak = chooser_peak_kib(root / "PK/GO.BAT");
  const int fd = ::open((root / "PK/GO.BAT").c_str(), O_RDONLY);
  const auto read_start = Clock::now();
  const pk::jump::DirectoryList list = pk::jump::DirectoryList::read(fd, pk::jump::SkipList::standard());
  const double read_ms = std::chrono::duration<double, std::milli>(Clock::now() - read_start).count();
  ::close(fd);
  std::printf("\nThe chooser's list: %zu directories read in %.1f ms, %zu bytes held\n\n", list.size(), read_ms,
              list.bytes_held());
  std::printf("| text | ours: filtering alone | matches | fzf --filter (whole run) | ratio ours/fzf |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const char* text : {"s", "sr", "src", "p500/src", "/src", "work/p5"}) {
    std::vector<double> ours;
    std::vector<std::uint32_t> out;
    for (int r = 0; r < rounds; ++r) {
      const auto start = Clock::now();
      list.filter(text, out);
      ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::vector<Run> fzf;
    for (int r = 0; r < rounds; ++r) {
      fzf.push_back(run({"fzf", "--filter", text}, root, dosdrives, (root / "paths.txt").string()));
    }
    const double o = median(ours);
    const Stats z = stats(fzf);
    std::printf("| %s | %.1f ms | %zu | %.1f ms | %.2f |\n", text, o, out.size(), z.median, o / z.median);
    if (o > kFrameMs) pass = false;
  }
  std::printf("\nThe chooser's peak memory (list read, four texts filtered): %ld KiB\n", peak);
  if (blocks <= 1000004L && peak > kMostChooserKib) pass = false;
  fs::remove_all(root);
  std::printf("%s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
