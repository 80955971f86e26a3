// The writing phase of GO.BAT on a large listing, against an awk script that
// makes the same GO.BAT from it. Both run as child processes on the same
// file, turn about, best of three; the writing phase must reach at least
// twice awk's throughput with a peak memory under 16 MiB.
//
//   generate_bench [ITEMS]        (default 1000000)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "frame/context.h"
#include "frame/error_trap.h"
#include "generate/generate.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "generate_null_device.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr long kMaxPeakKiB = 16 * 1024;
constexpr double kMinSpeedup = 2.0;
constexpr int kRounds = 3;

// The writing phase alone, on drive C: over root, start-up directory C:\.
int write_phase(const std::string& root) {
  pk::bench::HeadlessProgram program(root);
  pk::generate::write_go_bat(program.ctx, pk::shell::Scanner::LD, "C:\\");
  return 0;
}

// An LD listing of items directory items: a heading, the root, then two
// levels of directories, and a closing count, as the scanner writes them.
void make_listing(const fs::path& path, long items) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    std::exit(2);
  }
  std::fputs("Directory list of drive C:\r\n\r\nC:\\ (root)\r\n", out);
  for (long i = 1; i < items; ++i) {
    if (i % 1000 == 1)
      std::fprintf(out, "C:\\PROJECTS\\AREA%04ld\r\n", i / 1000);
    else
      std::fprintf(out, "C:\\PROJECTS\\AREA%04ld\\WORK%06ld\r\n", i / 1000, i);
  }
  std::fprintf(out, "\r\n%ld directories\r\n", items);
  std::fclose(out);
}

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Run {
  double seconds;
  long peak_kib;
};

// Starts argv with standard output to out_path (when given) and waits.
Run run_child(const std::vector<std::string>& args, const std::string& out_path) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out_path.empty())
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const double start = now_seconds();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = now_seconds() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(2);
  }
  return {seconds, usage.ru_maxrss};
}

std::string read_file(const fs::path& path) {
  std::string text;
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return text;
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
  std::fclose(in);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return write_phase(argv[2]);
  const long items = argc > 1 ? std::atol(argv[1]) : 1000000;

  char pattern[] = "/tmp/pkbench.XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const fs::path dir = pattern;
  const fs::path drive = dir / "c";
  fs::create_directories(drive);
  const fs::path listing = dir / "listing";
  make_listing(listing, items);

  Run best_ours{1e9, 0};
  Run best_awk{1e9, 0};
  long our_peak_kib = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Run awk = run_child({"awk", "-f", PK_AWK_SCRIPT, listing.string()}, (dir / "awk.bat").string());
    fs::remove(drive / "TEMP.FIL");
    fs::create_hard_link(listing, drive / "TEMP.FIL");
    const Run ours = run_child({"/proc/self/exe", "--write", drive.string()}, "/dev/null");
    if (awk.seconds < best_awk.seconds) best_awk = awk;
    if (ours.seconds < best_ours.seconds) best_ours = ours;
    our_peak_kib = std::max(our_peak_kib, ours.peak_kib);
  }

  const bool same = read_file(dir / "awk.bat") == read_file(drive / "GO.BAT");
  const double speedup = best_awk.seconds / best_ours.seconds;
  std::printf("listing: %ld directory items, %.1f MB\n", items,
              static_cast<double>(fs::file_size(listing)) / 1e6);
  std::printf("writing phase: %.3f s, peak %ld KiB\n", best_ours.seconds, our_peak_kib);
  std::printf("awk:           %.3f s, peak %ld KiB\n", best_awk.seconds, best_awk.peak_kib);
  std::printf("speed-up %.2fx (needs %.1fx), same GO.BAT: %s\n", speedup, kMinSpeedup,
              same ? "yes" : "NO");
  fs::remove_all(dir);
  const bool ok = same && speedup >= kMinSpeedup && our_peak_kib < kMaxPeakKiB;
  std::puts(ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
