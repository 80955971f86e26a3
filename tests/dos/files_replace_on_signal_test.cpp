// A file written beside its target is not put in place once a termination
// signal has arrived: the target stays whole and the new file goes. The
// handlers change the whole process, so the case runs in a child.

#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "dos/dos.h"
#include "process/signals.h"
#include "support/temp_dir.h"

namespace pk::dos {
namespace {

namespace fs = std::filesystem;

int replace_after_signal(const fs::path& root) {
  process::install_termination_handlers();
  Dos dos(DriveTable::parse("C=" + root.string()));
  auto out = dos.open_replace("C:\\GO.BAT");
  out->write_line("new");
  raise(SIGTERM);
  try {
    out->close();
    return 1;
  } catch (const process::Interrupted& interrupted) {
    if (interrupted.signal != SIGTERM) return 2;
  }
  out.reset();
  if (test::read_host_file(root / "GO.BAT") != "old\r\n") return 3;
  for (const auto& entry : fs::directory_iterator(root))
    if (entry.path().filename() != "GO.BAT") return 4;
  return 0;
}

TEST(ReplaceOnSignal, TheTargetStaysWholeAndTheNewFileGoes) {
  test::TempDir root;
  test::write_host_file(root.path() / "GO.BAT", "old\r\n");
  EXPECT_EXIT(_exit(replace_after_signal(root.path())), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pk::dos
