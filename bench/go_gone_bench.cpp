// go NAME for a label whose first GONE blocks (1,000 by default) have gone
// since the scan, the one after them still there: every gone directory is
// looked at before the jump, within the probe limit each. Against
// `ls -d` of the same directories (one process looking at each of them),
// and a jump to a label of one block (the jump's fixed cost); another
// pathkite (an earlier build) can be measured in the same run, turn about.
//
// Limit: this build's jump within ten times the time of ls -d over the
// same directories (a fork for each gone block took fifteen times that).
//
//   go_gone_bench [ROUNDS [GONE [OTHER_PATHKITE]]]   (default 21 rounds, 1000)

#include <fcntl.h>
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

constexpr double kMostTimesLs = 10.0;

using pk::bench::Run;
using pk::bench::Stats;
using pk::bench::stats;

// Runs a program with DOSDRIVES set, its input from /dev/null, its output
// and errors to /dev/null.
Run run(const std::vector<std::string>& args, const std::string& dosdrives) {
  return pk::bench::run_quiet(args, {"", "/dev/null"}, dosdrives);
}

// GO.BAT of `gone` blocks labelled src whose directories are not there,
// then one that is, then a label of one block; the host directories of
// the src blocks, in order, for ls.
std::vector<std::string> make_go_bat(const fs::path& root, int gone) {
  std::FILE* go_bat = std::fopen((root / "PK/GO.BAT").c_str(), "wb");
  std::fputs("@ECHO OFF\r\nIF %1x==x GOTO --------\r\nGOTO %1\r\n", go_bat);
  std::vector<std::string> dirs;
  for (int k = 0; k < gone; ++k) {
    std::fprintf(go_bat, ":src\r\nC:\r\nCD \\old\\p%04d\\src\r\nGOTO END\r\n", k);
    dirs.push_back((root / ("old/p" + std::to_string(10000 + k).substr(1)) / "src").string());
  }
  std::fputs(":src\r\nC:\r\nCD \\new\\src\r\nGOTO END\r\n:one\r\nC:\r\nCD \\new\r\nGOTO END\r\n", go_bat);
  std::fputs(":--------\r\nECHO.\r\nECHO SYNTAX: GO directory\r\nECHO.\r\n:END\r\n", go_bat);
  std::fclose(go_bat);
  fs::create_directories(root / "new/src");
  dirs.push_back((root / "new/src").string());
  return dirs;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const int gone = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 9999) : 1000;
  std::vector<std::string> programs = {std::string(PK_BUILD_DIR) + "/pathkite"};
  if (argc > 3) programs.emplace_back(argv[3]);
  char pattern[] = "/tmp/go_gone_bench.XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  fs::create_directories(root / "PK");
  const std::string dosdrives = "C=" + root.string();
  const std::string home = (root / "PK").string();
  std::vector<std::string> ls = {"ls", "-d"};
  for (const std::string& dir : make_go_bat(root, gone)) ls.push_back(dir);
  for (const std::string& program : programs) run({program, "--complete", home, "--", "x"}, dosdrives);  // GO.IDX

  std::vector<std::vector<Run>> jumps(programs.size()), ones(programs.size());
  std::vector<Run> peer;
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      jumps[p].push_back(run({programs[p], "--jump", home, "--pwd", "/", "--", "src"}, dosdrives));
      ones[p].push_back(run({programs[p], "--jump", home, "--pwd", "/", "--", "one"}, dosdrives));
    }
    peer.push_back(run(ls, dosdrives));
  }
  bool pass = true;
  std::printf("%d src blocks gone, then one there; %d runs each, medians\n\n", gone, rounds);
  std::printf("| pathkite | go src (%d gone, then one) | go one (one block) | per gone block | ls -d of the %d |\n",
              gone, gone + 1);
  std::printf("|---|---|---|---|---|\n");
  const Stats l = stats(peer);
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const Stats j = stats(jumps[p]), o = stats(ones[p]);
    if (j.status != 0 || o.status != 0) pass = false;
    if (p == 0 && j.median > kMostTimesLs * l.median) pass = false;
    std::printf("| %s | %.2f ms | %.2f ms | %.4f ms | %.2f ms |\n", programs[p].c_str(), j.median, o.median,
                (j.median - o.median) / gone, l.median);
  }
  fs::remove_all(root);
  std::printf("%s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
