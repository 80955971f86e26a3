// Runs that start in one directory at once: each takes the start-up
// capture and the settings probe, whose files every run names alike, and
// none of them fails because of another.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/program.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace pk::driver {
namespace {

namespace fs = std::filesystem;

constexpr int kStartsEach = 300;
constexpr int kRuns = 3;

// The start of the menu and of --update alike: the capture, then the
// settings as load_settings reads them. False when the start failed.
bool start(Program& program) {
  try {
    program.take_start_dir();
    SharedValues& v = program.values;
    settings::load_settings(program.ctx, v.start_dir, v.scanner_choice, v.scanner_path, v.drive_list);
    return v.start_dir.path() == "C:\\WORK" && v.scanner_choice == "LD" && v.drive_list == "D";
  } catch (const frame::ProgramEnd&) {
    return false;
  }
}

TEST(StartsTogether, NoneFailsBecauseAnotherRunUsesTheScratchFiles) {
  test::TempDir c_root;
  fs::create_directories(c_root.path() / "WORK");
  test::write_host_file(c_root.path() / "WORK" / "PATHKITE.SET", "LD\r\nC:\\NU\r\nD\r\n");
  std::atomic<int> failed{0};
  std::vector<std::thread> runs;
  for (int r = 0; r < kRuns; ++r) {
    runs.emplace_back([&] {
      HeadlessDevice device;
      Program program(device, dos::DosStart{dos::DriveTable::parse("C=" + c_root.str()),
                                            (c_root.path() / "WORK").string(), {}});
      for (int i = 0; i < kStartsEach; ++i) {
        if (!start(program)) ++failed;
      }
    });
  }
  for (std::thread& run : runs) run.join();
  EXPECT_EQ(failed.load(), 0) << "of " << kRuns * kStartsEach << " starts";
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(c_root.path() / "WORK")) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"PATHKITE.LCK", "PATHKITE.SET"}));
}

}  // namespace
}  // namespace pk::driver
