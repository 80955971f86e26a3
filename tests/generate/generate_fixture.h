#pragma once
// A program context over temporary drives for the generator's tests, with a
// screen device that keeps every frame presented, fake scanners that log
// where they ran, and helpers for the files of the start-up directory.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "support/program_fixture.h"
#include "generate/generate.h"
#include "support/scripted_device.h"
#include "support/test_context.h"

namespace pk::test {

inline constexpr unsigned char kFullBlock = 219;

// The scripted device, keeping a copy of every frame it was shown and the
// frame in view at every tone and bell.
class RecordingDevice : public ScriptedDevice {
 public:
  void present(const screen::Grid& cells, int cursor_row, int cursor_col) override;
  void play_tone(int hz, int ticks) override;
  void ring_bell() override;

  // Called with every frame after it is kept; a test may throw from it.
  std::function<void(const screen::Grid&)> on_present;

  std::vector<screen::Grid> frames;
  std::vector<screen::Grid> at_tone;
  std::vector<screen::Grid> at_bell;
};


// Drives named by letter on temporary directories; a letter given as
// missing stands for a host directory that does not exist (Disk not ready).
// The start-up directory is made on C:.
struct GenerateDrives {
  GenerateDrives(const std::string& letters, const std::string& missing, const std::string& start_dir);

  std::filesystem::path host(char drive, const std::string& relative = "") const;
  // The drives, the start-up directory current.
  dos::DosStart start() const;

  std::map<char, std::unique_ptr<TempDir>> roots;
  TempDir outside;  // the scanner log lives here, on no drive
  std::string start_dir;
  std::string drive_table;
};

// The program on those drives; the start-up directory is C:\WORK unless
// given, and is current.
class GenerateContext : public GenerateDrives, public ProgramFixture<RecordingDevice> {
 public:
  explicit GenerateContext(const std::string& letters = "CD", const std::string& missing = "",
                           const std::string& start_dir = "C:\\WORK");

  // The host name of a file in the start-up directory.
  std::filesystem::path start_file(const std::string& name) const;
  // Whether the start-up directory holds a file of that name in any case.
  bool has_file(const std::string& name) const;

  // Puts a fake scanner (LD.EXE or CHKDSK.EXE by the variant) in C:\NU that
  // logs its run and prints a small listing of the current drive.
  void install_fake_scanner(shell::Scanner variant);
  // One entry per scanner run: the current DOS directory it was given.
  std::vector<std::string> scanner_runs() const;
  // The arguments of each scanner run.
  std::vector<std::string> scanner_args() const;

  generate::CreateOutcome create(shell::Scanner variant, const std::string& drive_list,
                                 const std::string& scanner_path = "C:\\NU",
                                 generate::Writing writing = generate::Writing::DuringTheScans);
};

}  // namespace pk::test
