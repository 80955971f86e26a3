// "Create/Update GO.BAT File" in a real terminal over a listing of 1,000,000
// directory items, from the key to the success screen, against two peers in
// the same run:
//   - cat LISTING | awk -f generate_go_bat.awk > GO.BAT: the whole item must
//     be no slower than this pipeline;
//   - the same scan and write with a screen that shows nothing: the terminal
//     may add under 20% to its time.
// The scanner is a script in C:\NU that prints the prepared listing, so the
// scan costs what cat costs. Five rounds, turn about, best of each.
//
//   generate_terminal_bench [ITEMS]        (default 1000000)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dos/dos.h"
#include "frame/context.h"
#include "frame/error_trap.h"
#include "e2e/pty_session.h"
#include "generate/generate.h"
#include "generate_null_device.h"
#include "screen/screen.h"
#include "shell/shell.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using namespace std::chrono_literals;

constexpr int kRounds = 5;
constexpr double kMaxScreenShare = 1.2;
constexpr std::string_view kSuccess = "The GO.BAT file has been successfully created!";

// The whole item with a screen that shows nothing, on drive C: over root.
int create_without_display(const std::string& root) {
  pk::bench::HeadlessProgram headless(root);
  pk::driver::SharedValues& values = headless.program.values;
  pk::generate::create_go_bat(headless.program.ctx, pk::shell::Scanner::LD, pk::gobat::StartDirectory("C:\\"), "C", "C:\\NU",
                              values.current_drive, values.drive_ok);
  return 0;
}

void make_listing(const fs::path& path, long items) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::exit(2);
  std::fputs("Directories of drive C:\r\n\r\nC:\\ (root)\r\n", out);
  for (long i = 1; i < items; ++i) {
    if (i % 1000 == 1)
      std::fprintf(out, "C:\\PROJECTS\\AREA%04ld\r\n", i / 1000);
    else
      std::fprintf(out, "C:\\PROJECTS\\AREA%04ld\\WORK%06ld\r\n", i / 1000, i);
  }
  std::fprintf(out, "\r\n%9ld directories\r\n", items);
  std::fclose(out);
}

// Drive C: with saved settings (LD in C:\NU, drive C) and the scanner.
void make_drive(const fs::path& drive, const fs::path& listing) {
  fs::create_directories(drive / "NU");
  std::ofstream(drive / "PATHKITE.SET", std::ios::binary) << "LD\r\nC:\\NU\r\nC\r\n";
  const fs::path scanner = drive / "NU" / "LD.EXE";
  std::ofstream(scanner, std::ios::binary) << "#!/bin/sh\nexec cat '" << listing.string() << "'\n";
  fs::permissions(scanner, fs::perms::owner_all);
}

Seconds time_command(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(2);
  }
  return Clock::now() - start;
}

// From the key of item 1 to the success screen on the terminal.
Seconds time_in_terminal(const fs::path& drive) {
  pk::e2e::Launch launch;
  launch.cwd = drive;
  launch.dosdrives = "C=" + drive.string();
  pk::e2e::PtySession session(launch);
  if (!session.wait_for_text(9, 25, " 1  Create/Update GO.BAT File ")) {
    std::fprintf(stderr, "no main menu:\n%s\n", session.screen_text().c_str());
    std::exit(2);
  }
  const auto start = Clock::now();
  session.send("1");
  if (!session.wait_for_text(14, 17, kSuccess, 120s)) {
    std::fprintf(stderr, "no success screen:\n%s\n", session.screen_text().c_str());
    std::exit(2);
  }
  const Seconds took = Clock::now() - start;
  session.send("x");
  session.wait_for_text(9, 25, " 1  Create/Update GO.BAT File ");
  session.send("5");
  session.wait_exit();
  return took;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string self_path() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) std::exit(2);
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--create") == 0) return create_without_display(argv[2]);
  const long items = argc > 1 ? std::atol(argv[1]) : 1000000;

  char pattern[] = "/tmp/pkbench.XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const fs::path dir = pattern;
  const fs::path listing = dir / "listing";
  const fs::path drive = dir / "c";
  make_listing(listing, items);
  make_drive(drive, listing);

  const std::string pipeline = "cat '" + listing.string() + "' | awk -f '" PK_AWK_SCRIPT "' > '" +
                               (dir / "awk.bat").string() + "'";
  const std::string headless = "'" + self_path() + "' --create '" + drive.string() + "'";
  Seconds best_terminal{1e9};
  Seconds best_pipeline{1e9};
  Seconds best_headless{1e9};
  for (int round = 0; round < kRounds; ++round) {
    best_pipeline = std::min(best_pipeline, time_command(pipeline));
    best_headless = std::min(best_headless, time_command(headless));
    best_terminal = std::min(best_terminal, time_in_terminal(drive));
  }

  const bool same = read_file(dir / "awk.bat") == read_file(drive / "GO.BAT");
  const double screen_share = best_terminal / best_headless;
  std::printf("listing: %ld directory items\n", items);
  std::printf("in the terminal:   %.3f s (key to success screen)\n", best_terminal.count());
  std::printf("without display:   %.3f s (screen adds %.0f%%, limit %.0f%%)\n",
              best_headless.count(), (screen_share - 1) * 100, (kMaxScreenShare - 1) * 100);
  std::printf("cat | awk:         %.3f s\n", best_pipeline.count());
  std::printf("same GO.BAT: %s\n", same ? "yes" : "NO");
  fs::remove_all(dir);
  const bool ok = same && best_terminal <= best_pipeline && screen_share < kMaxScreenShare;
  std::puts(ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
