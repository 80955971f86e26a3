// What it costs to put GO.BAT on the disk before it replaces the old one:
// the writing phase of a GO.BAT of ITEMS blocks as the program runs it (its
// bytes set on their way to the disk while they are written, a sync of the
// file before the rename, one of the directory after), against two peers
// in the same run, turn about, best of five rounds each:
// - the same phase with every sync skipped: the replace as a bare rename;
// - the same phase with the final syncs alone, no writeback while writing.
// This binary's own fsync and sync_file_range time each call and hand it to
// the system's, or skip it for a peer. The program's way must take no longer
// than the usual durable replace (the final syncs alone), and add at most a
// tenth to the bare rename: the price of a GO.BAT that a crash never leaves
// empty.
//
//   replace_bench [ITEMS]        (default 1000000)

#include <fcntl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "generate/generate.h"
#include "generate_null_device.h"
#include "synthetic_listing.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMostAdded = 0.10;

constexpr int kRounds = 5;

enum class Syncs { Program, FinalOnly, None };
const char* const kSyncNames[] = {"program (writeback + syncs)", "final syncs only", "no sync (bare rename)"};

Syncs g_syncs = Syncs::Program;
double g_seconds_in_syncs = 0;
long g_sync_calls = 0;

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

template <typename Function>
Function* system_call(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

template <typename Call>
int timed(Call&& call) {
  const double start = now_seconds();
  const int result = call();
  g_seconds_in_syncs += now_seconds() - start;
  ++g_sync_calls;
  return result;
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto* const system_fsync = system_call<int(int)>("fsync");
  if (g_syncs == Syncs::None) return 0;
  return timed([&] { return system_fsync(fd); });
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags) {
  static auto* const system_range = system_call<int(int, off64_t, off64_t, unsigned int)>("sync_file_range");
  if (g_syncs != Syncs::Program) return 0;
  return timed([&] { return system_range(fd, offset, count, flags); });
}

namespace {

struct Run {
  double seconds = 1e9;
  double in_syncs = 0;
  long calls = 0;
  std::size_t go_bat_hash = 0;
};

std::size_t hash_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::hash<std::string>{}(bytes);
}

// One writing phase from a fresh copy of the listing, the disk quiet before it.
Run write_phase(const fs::path& drive, const fs::path& listing, Syncs syncs) {
  fs::copy_file(listing, drive / "TEMP.FIL", fs::copy_options::overwrite_existing);
  ::sync();
  pk::bench::HeadlessProgram headless(drive.string());
  g_syncs = syncs;
  g_seconds_in_syncs = 0;
  g_sync_calls = 0;
  const double start = now_seconds();
  pk::generate::write_go_bat(headless.program.ctx, pk::shell::Scanner::LD, pk::gobat::StartDirectory("C:\\"));
  Run run{now_seconds() - start, g_seconds_in_syncs, g_sync_calls, 0};
  g_syncs = Syncs::Program;
  run.go_bat_hash = hash_of(drive / "GO.BAT");
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const long items = argc > 1 ? std::atol(argv[1]) : 1000000;
  // Beside the build, on the disk that the program's files live on (not a
  // tmpfs, where a sync costs nothing).
  char pattern[] = "pkreplace.XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const fs::path dir = fs::absolute(pattern);
  const fs::path drive = dir / "c";
  fs::create_directories(drive);
  const fs::path listing = dir / "listing";
  pk::bench::make_ld_listing(listing, items);

  Run best[3];
  for (int round = 0; round < kRounds; ++round) {
    for (const Syncs syncs : {Syncs::Program, Syncs::None, Syncs::FinalOnly}) {
      const Run run = write_phase(drive, listing, syncs);
      Run& kept = best[static_cast<int>(syncs)];
      if (run.seconds < kept.seconds) kept = run;
    }
  }
  const double go_bat_mb = static_cast<double>(fs::file_size(drive / "GO.BAT")) / 1e6;
  fs::remove_all(dir);

  std::printf("GO.BAT of %ld blocks, %.1f MB\n", items, go_bat_mb);
  for (int i = 0; i < 3; ++i)
    std::printf("%-30s %.3f s, %ld sync calls taking %.4f s\n", kSyncNames[i], best[i].seconds, best[i].calls,
                best[i].in_syncs);
  const Run& ours = best[static_cast<int>(Syncs::Program)];
  const Run& final_only = best[static_cast<int>(Syncs::FinalOnly)];
  const Run& bare = best[static_cast<int>(Syncs::None)];
  const bool same = ours.go_bat_hash == bare.go_bat_hash && ours.go_bat_hash == final_only.go_bat_hash;
  const double added = (ours.seconds - bare.seconds) / bare.seconds;
  std::printf("program over final syncs only: %.2fx (at most 1.00x); added to the bare rename: %.3f s (%.1f%%, "
              "at most %.0f%%); "
              "same GO.BAT: %s\n",
              ours.seconds / final_only.seconds, ours.seconds - bare.seconds, 100 * added, 100 * kMostAdded,
              same ? "yes" : "NO");
  const bool ok = same && ours.seconds <= final_only.seconds && added <= kMostAdded;
  std::puts(ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
