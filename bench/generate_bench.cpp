// The writing phase of GO.BAT on a large listing, against an awk script
// (run by mawk) that makes the same GO.BAT from it. Both run as child
// processes on the same file, turn about, best of three; the writing phase
// must take at most a quarter of mawk's time, with a peak memory under
// 16 MiB. The listing is LD.EXE's of a real tree of ITEMS directories, or
// with --synthetic one written directly (faster to make).
//
//   generate_bench [--synthetic] [ITEMS]        (default 1000000)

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
#include "bench_tree.h"
#include "generate_null_device.h"
#include "synthetic_listing.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr long kMaxPeakKiB = 16 * 1024;
constexpr double kMinSpeedup = 4.0;
constexpr int kRounds = 3;

// The writing phase alone, on drive C: over root, start-up directory C:\.
int write_phase(const std::string& root) {
  pk::bench::HeadlessProgram headless(root);
  pk::generate::write_go_bat(headless.program.ctx, pk::shell::Scanner::LD, pk::gobat::StartDirectory("C:\\"));
  return 0;
}

// LD.EXE's listing of a real tree of about `items` directories.
void make_real_listing(const fs::path& dir, const fs::path& listing, long items) {
  const fs::path tree = dir / "tree";
  pk::bench::make_tree(tree, items);
  const std::string command = "DOSDRIVES='C=" + tree.string() + "' DOSCD='C:\\' '" PK_LD_EXE "' > '" +
                              listing.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "LD.EXE failed\n");
    std::exit(2);
  }
  fs::remove_all(tree);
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
  const bool synthetic = argc > 1 && std::strcmp(argv[1], "--synthetic") == 0;
  const int first_number = synthetic ? 2 : 1;
  const long items = argc > first_number ? std::atol(argv[first_number]) : 1000000;

  char pattern[] = "/tmp/pkbench.XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const fs::path dir = pattern;
  const fs::path drive = dir / "c";
  fs::create_directories(drive);
  const fs::path listing = dir / "listing";
  if (synthetic)
    pk::bench::make_ld_listing(listing, items);
  else
    make_real_listing(dir, listing, items);

  Run best_ours{1e9, 0};
  Run best_awk{1e9, 0};
  long our_peak_kib = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Run awk = run_child({"mawk", "-f", PK_AWK_SCRIPT, listing.string()}, (dir / "awk.bat").string());
    // A copy of its own: the listing is a scratch file, read only under one name.
    fs::copy_file(listing, drive / "TEMP.FIL", fs::copy_options::overwrite_existing);
    const Run ours = run_child({"/proc/self/exe", "--write", drive.string()}, "/dev/null");
    if (awk.seconds < best_awk.seconds) best_awk = awk;
    if (ours.seconds < best_ours.seconds) best_ours = ours;
    our_peak_kib = std::max(our_peak_kib, ours.peak_kib);
  }

  const bool same = read_file(dir / "awk.bat") == read_file(drive / "GO.BAT");
  const double speedup = best_awk.seconds / best_ours.seconds;
  std::printf("listing: %s, %ld directories, %.1f MB\n", synthetic ? "synthetic" : "LD.EXE of a real tree", items,
              static_cast<double>(fs::file_size(listing)) / 1e6);
  std::printf("writing phase: %.3f s, peak %ld KiB\n", best_ours.seconds, our_peak_kib);
  std::printf("mawk:          %.3f s, peak %ld KiB\n", best_awk.seconds, best_awk.peak_kib);
  std::printf("writing phase / mawk %.3f (at most %.2f), same GO.BAT: %s\n", 1 / speedup,
              1 / kMinSpeedup, same ? "yes" : "NO");
  fs::remove_all(dir);
  const bool ok = same && speedup >= kMinSpeedup && our_peak_kib < kMaxPeakKiB;
  std::puts(ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
