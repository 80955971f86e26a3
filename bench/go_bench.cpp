// go NAME (pathkite --jump) and doscmd /C "GO NAME" on GO.BAT files of
// 100,000 and 1,000,000 blocks, for the first, middle and last label and an
// unknown one, against grep -m1 -n -x -F finding the same label line, in
// the same run, turn about, median of several runs; then completion
// (pathkite --complete) on the same files: where no index can be made,
// with the index to be made, then with it made. Peak memory is each child's
// maximum resident set.
//
// Each label is looked for twice: with no index beside GO.BAT (the file is
// searched), and with the index that Create/Update or the first Tab makes.
// Limits: on 1,000,000 blocks without the index, the last label and an
// unknown one no slower than grep's median; the first label's jump under
// 10 ms; with the index, every jump and GO NAME under 10 ms; completion
// with its index under 50 ms, in pathkite and in bash's function; making
// the index at most 32 MiB at its peak.
//
//   go_bench [ROUNDS [BLOCKS...]]    (default 9 rounds; 100000 and 1000000 blocks)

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
namespace {

namespace fs = std::filesystem;

// "A few milliseconds": a run whose process start alone takes 2 ms or more.
constexpr double kFewMs = 10.0;
// The peak memory of making the index of 1,000,000 blocks.
constexpr long kMostBuildKib = 32 * 1024;

using pk::bench::Run;
using pk::bench::Stats;
using pk::bench::stats;

// Runs a program with an argument list in a directory, with DOSDRIVES set,
// its output to /dev/null.
Run run(const std::vector<std::string>& args, const fs::path& cwd, const std::string& dosdrives) {
  return pk::bench::run_quiet(args, {cwd, ""}, dosdrives);
}

std::string label(long i) { return "Dir" + std::to_string(1000000 + i).substr(1); }

// GO.BAT of n blocks as Create/Update writes them, under C: at root; the
// directories of the labels that the bench jumps to exist.
void make_go_bat(const fs::path& root, long n, const std::vector<long>& reached) {
  std::FILE* out = std::fopen((root / "PK/GO.BAT").c_str(), "wb");
  std::fputs("@ECHO OFF\r\nIF %1x==x GOTO --------\r\nGOTO %1\r\n", out);
  for (long i = 0; i < n; ++i) {
    std::fprintf(out, ":%s\r\nC:\r\nCD \\home\\ann\\projects\\area%02ld\\%s\r\nGOTO END\r\n", label(i).c_str(), i % 97,
                 label(i).c_str());
  }
  std::fputs(":--------\r\nECHO.\r\nECHO SYNTAX: GO directory\r\nECHO.\r\n:END\r\n", out);
  std::fclose(out);
  for (const long i : reached) {
    char area[16];
    std::snprintf(area, sizeof area, "area%02ld", i % 97);
    fs::create_directories(root / "home/ann/projects" / area / label(i));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1L, std::atol(argv[i])));
  if (sizes.empty()) sizes = {100000L, 1000000L};
  const std::string pathkite = std::string(PK_BUILD_DIR) + "/pathkite";
  const std::string doscmd = std::string(PK_BUILD_DIR) + "/doscmd";
  char pattern[] = "/tmp/go_bench.XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  fs::create_directories(root / "PK");
  const std::string dosdrives = "C=" + root.string();
  bool pass = true;

  std::printf("| blocks | index | label | go (pathkite --jump) | doscmd /C \"GO NAME\" | grep -m1 -n -x -F | "
              "peak KiB go / doscmd / grep |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  std::vector<std::string> completion_rows;
  for (const long n : sizes) {
    const std::vector<std::pair<const char*, long>> targets = {{"first", 0}, {"middle", n / 2}, {"last", n - 1}, {"unknown", -1}};
    make_go_bat(root, n, {0, n / 2, n - 1});
    fs::remove(root / "PK/GO.IDX");
    for (const bool indexed : {false, true}) {
      if (indexed) {
        const std::string home = (root / "PK").string();
        // Completion where no index can stand (a directory in its place):
        // GO.BAT itself is read.
        fs::create_directory(root / "PK/GO.IDX");
        std::vector<Run> unindexed;
        for (int r = 0; r < rounds; ++r) unindexed.push_back(run({pathkite, "--complete", home, "--", "dir0999"}, "/", dosdrives));
        fs::remove(root / "PK/GO.IDX");
        // The first Tab makes the index, as Create/Update does: each round
        // makes it anew.
        std::vector<Run> makes;
        for (int r = 0; r < rounds; ++r) {
          fs::remove(root / "PK/GO.IDX");
          makes.push_back(run({pathkite, "--complete", home, "--", "dir09"}, "/", dosdrives));
        }
        const Stats made = stats(makes);
        if (n == 1000000L && made.peak_kib > kMostBuildKib) pass = false;
        std::vector<Run> warm, all;
        for (int r = 0; r < rounds; ++r) {
          warm.push_back(run({pathkite, "--complete", (root / "PK").string(), "--", "dir0999"}, "/", dosdrives));
          all.push_back(run({pathkite, "--complete", (root / "PK").string(), "--", ""}, "/", dosdrives));
        }
        // The whole of a Tab in bash: a bash that defines the function and
        // runs it once on an empty word, against one that only starts.
        const std::string define = "eval \"$('" + pathkite + "' --init bash --dir '" + (root / "PK").string() + "')\"";
        std::vector<Run> tab, bare;
        for (int r = 0; r < rounds; ++r) {
          tab.push_back(run({"bash", "--norc", "-c", define + "; COMP_WORDS=(go ''); COMP_CWORD=1; __pathkite_complete_go"},
                            "/", dosdrives));
          bare.push_back(run({"bash", "--norc", "-c", define}, "/", dosdrives));
        }
        const Stats w = stats(warm), a = stats(all), t = stats(tab), b = stats(bare), u = stats(unindexed);
        char row[512];
        std::snprintf(row, sizeof row, "| %ld | %.1f ms, %ld KiB | %.1f ms | %.1f ms | %.1f ms | %ld KiB | %.1f ms, %ld KiB |",
                      n, made.median, made.peak_kib, w.median, a.median, t.median - b.median,
                      std::max(w.peak_kib, a.peak_kib), u.median, u.peak_kib);
        if (t.median - b.median > 50.0) pass = false;
        completion_rows.push_back(row);
        if (w.median > 50.0 || a.median > 50.0) pass = false;
      }
      for (const auto& [what, i] : targets) {
        const std::string name = i < 0 ? "NoSuchDir" : label(i);
        std::vector<Run> go, dos, grep;
        for (int r = 0; r < rounds; ++r) {
          go.push_back(run({pathkite, "--jump", (root / "PK").string(), "--", name}, "/", dosdrives));
          dos.push_back(run({doscmd, "/C", "GO " + name}, root / "PK", dosdrives));
          grep.push_back(run({"grep", "-m1", "-n", "-x", "-F", ":" + name + "\r", "GO.BAT"}, root / "PK", dosdrives));
        }
        const Stats g = stats(go), d = stats(dos), p = stats(grep);
        std::printf("| %ld | %s | %s | %.1f ms | %.1f ms | %.1f ms | %ld / %ld / %ld |\n", n, indexed ? "GO.IDX" : "none",
                    what, g.median, d.median, p.median, g.peak_kib, d.peak_kib, p.peak_kib);
        const std::string target(what);
        const bool large = n == 1000000L;
        if (large && (target == "last" || target == "unknown") && (g.median > p.median || d.median > p.median)) pass = false;
        if (target == "first" && g.median > kFewMs) pass = false;
        if (indexed && (g.median > kFewMs || d.median > kFewMs)) pass = false;
      }
    }
  }
  std::printf("\n| blocks | first Tab (index made): time, peak | Tab \"dir0999\" | Tab on an empty word (1000 names) | "
              "the same in bash's function | peak | Tab \"dir0999\" with no index possible |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const std::string& row : completion_rows) std::printf("%s\n", row.c_str());
  fs::remove_all(root);
  std::printf("%s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
