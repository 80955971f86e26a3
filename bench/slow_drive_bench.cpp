// A slow drive: the tests' FUSE file system with 10,000 directories (a
// hundred tops of 99 leaves each), every read of a directory answered 1 ms
// and then 10 ms late, as a network share answers. LD.EXE with
// SCANNER_THREADS 1, 4, 16, 64, 128 and 256, and as it chooses itself, against
// `find -xdev -type d` on the same mount in the same run, turn about, one
// run each (the drive's delay, not the processor, sets the time).
//
//   slow_drive_bench [DELAY_MS...]        (default 1 10; needs /dev/fuse)
//
// It checks that every run of LD.EXE lists the same bytes and that find
// lists every directory, and prints the times and their ratios to find.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_run.h"
#include "support/stalling_fs.h"

namespace {

namespace fs = std::filesystem;
using pk::test::StallingFs;
using pk::test::StallingFsOptions;

constexpr int kTops = 100;
constexpr int kLeavesPerTop = 99;

struct Run {
  std::string name;
  std::vector<std::string> argv;
  std::vector<std::string> env;  // added to this process's environment
};

// The seconds a run took, its standard output in out_file.
double timed(const Run& run, const std::string& out_file) {
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = pk::bench::spawn_to_file(run.argv, run.env, out_file);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", run.name.c_str());
    std::exit(2);
  }
  return seconds;
}

StallingFsOptions slow_tree(int delay_ms) {
  StallingFsOptions options;
  options.slow.emplace_back("", delay_ms);
  for (int top = 0; top < kTops; ++top) {
    const std::string top_name = "Top" + std::to_string(top);
    options.slow.emplace_back(top_name, delay_ms);
    for (int leaf = 0; leaf < kLeavesPerTop; ++leaf) {
      const std::string leaf_path = top_name + "/leaf" + std::to_string(leaf);
      options.dirs.push_back(leaf_path);
      options.slow.emplace_back(leaf_path, delay_ms);
    }
  }
  return options;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

long lines_in(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

void bench_delay(int delay_ms, const fs::path& scratch) {
  const fs::path mount = scratch / ("slow" + std::to_string(delay_ms));
  fs::create_directories(mount);
  StallingFs drive(mount, slow_tree(delay_ms));
  if (!drive.mounted()) {
    std::fprintf(stderr, "the FUSE file system cannot be mounted: %s\n", drive.error().c_str());
    std::exit(2);
  }
  const std::vector<std::string> ld_env = {"DOSDRIVES=C=" + mount.string(), "DOSCD=C:\\"};
  std::vector<Run> runs = {{"find -xdev -type d", {"find", mount.string(), "-xdev", "-type", "d"}, {}}};
  for (const char* threads : {"1", "4", "16", "64", "128", "256"}) {
    std::vector<std::string> env = ld_env;
    env.push_back(std::string("SCANNER_THREADS=") + threads);
    runs.push_back({std::string("LD.EXE, threads ") + threads, {PK_LD_EXE}, env});
  }
  std::vector<std::string> own_choice = ld_env;
  runs.push_back({"LD.EXE, threads of its own choice", {PK_LD_EXE}, own_choice});
  std::printf("\n### Every directory read %d ms late (10,001 directories)\n\n", delay_ms);
  std::printf("| run | time | / find |\n|---|---|---|\n");
  double find_time = 0;
  std::string first_listing;
  for (const Run& run : runs) {
    const std::string out = (scratch / "out").string();
    const double seconds = timed(run, out);
    const std::string listing = file_text(out);
    if (run.argv[0] == "find") {
      find_time = seconds;
      if (lines_in(listing) != 1 + kTops + kTops * kLeavesPerTop) {
        std::fprintf(stderr, "find listed %ld directories\n", lines_in(listing));
        std::exit(1);
      }
    } else if (first_listing.empty()) {
      first_listing = listing;
    } else if (listing != first_listing) {
      std::fprintf(stderr, "%s listed other bytes than one thread\n", run.name.c_str());
      std::exit(1);
    }
    std::printf("| %s | %.2f s | %.3f |\n", run.name.c_str(), seconds, seconds / find_time);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> delays;
  for (int i = 1; i < argc; ++i) delays.push_back(std::atoi(argv[i]));
  if (delays.empty()) delays = {1, 10};
  const fs::path scratch = fs::temp_directory_path() / ("slow_drive_bench." + std::to_string(getpid()));
  fs::create_directories(scratch);
  for (const int delay : delays) bench_delay(delay, scratch);
  fs::remove_all(scratch);
  return 0;
}
