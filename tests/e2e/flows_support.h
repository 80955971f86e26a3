#pragma once
// Shared pieces of the whole-program flows: a small world of temporary
// drives (the start-up drive, a data drive, a tools drive holding copies of
// the scanners), the program started in it, waits that fail with the screen,
// and the checks made after the program has ended.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.h"
#include "screen/colours.h"
#include "support/tiny_disk.h"
#include "support/go_bat_text.h"

namespace pk::e2e::flows {

namespace fs = std::filesystem;

// The colours of the screens, by the program's own names.
using namespace screen::colour;

std::string file_bytes(const fs::path& path);
void write_bytes(const fs::path& path, std::string_view bytes);

// The drives of one test: C: is the start-up drive (the program runs in
// C:\WORK), D: a data tree, T: the tools drive with T:\BIN\LD.EXE and
// T:\BIN\CHKDSK.EXE. Each lives in its own temporary directory.
class World {
 public:
  World();
  // With the start-up drive somewhere else (a small file system, say).
  explicit World(const fs::path& start_drive);

  const fs::path& c() const { return c_; }
  fs::path d() const { return d_.path(); }
  fs::path t() const { return t_.path(); }
  fs::path work() const { return c_ / "WORK"; }

  // The drive table; extra entries such as "Q=/missing" are appended.
  std::string dosdrives(std::string_view extra = "") const;
  Launch launch() const;
  std::unique_ptr<PtySession> start() const;

  // PATHKITE.SET in the start-up directory.
  void save_settings(std::string_view bytes) const;
  std::string settings() const;
  // A scanner standing in for LD.EXE in T:\<dir>: a shell script running
  // the given commands.
  void fake_scanner(std::string_view dir, std::string_view commands) const;
  // Directories made below a drive, given as relative host paths.
  static void make_dirs(const fs::path& drive, const std::vector<std::string>& dirs);

  // The names of the start-up directory and of the tools directory that a
  // run must not leave behind: the scratch and probe files, the listing,
  // and the files written beside GO.BAT and PATHKITE.SET before renaming.
  std::vector<std::string> stray_files() const;

 private:
  void make_tools();

  std::optional<TempDir> own_c_;  // when no start-up drive was given
  fs::path c_;
  TempDir d_;
  TempDir t_;
};

// A scan the test ends when it likes: D:\DOCS, and a scanner in T:\SLOW
// standing in for LD.EXE that lists it, then waits until the file go_on
// exists; the settings choose that scanner for D:.
void put_held_scan(const World& world, const fs::path& go_on);

using test::TinyDisk;

// For a world on a tiny disk: directories of long names on D:, so that the
// listing of D: fits on the disk and a GO.BAT of them does not, and an old
// GO.BAT in the start-up directory, whose bytes it gives back.
std::string put_go_bat_too_big_for_the_disk(World& world);

// Waits for the text at (row, col); on failure the message holds the screen.
::testing::AssertionResult shows(PtySession& session, int row, int col, std::string_view text);
// Waits until the text stands anywhere on the screen.
::testing::AssertionResult shows_anywhere(PtySession& session, std::string_view text);

// A line of a fixed screen: where it stands, its foreground, its text.
struct ScreenLine {
  int row, col, fg;
  const char* text;
};
// Every line shown at its place in its colour on the background bg.
::testing::AssertionResult has_lines(PtySession& session, std::span<const ScreenLine> lines, int bg);
// A fixed screen: waits for its last line at its place, lets the screen
// settle, then checks every line as has_lines does.
::testing::AssertionResult shows_screen(PtySession& session, std::span<const ScreenLine> lines, int bg);
// The main menu as drawn on entry: the title and the bar on item 1.
::testing::AssertionResult main_menu_ready(PtySession& session);
// After the program ended: modes as before it started, and the cursor shown.
::testing::AssertionResult terminal_restored(const PtySession& session);

// From the main menu into the scanner path entry: "2" for setup, then the
// scanner's digit, each screen awaited.
void open_path_entry(PtySession& session, char scanner_digit);

// Drives the setup dialogue from the main menu: the scanner's digit, the
// typed path and Enter, the key after "Path verified!", "2" for new
// selections, the letters, End and Enter on "Done!".
void run_setup(PtySession& session, char scanner_digit, std::string_view path,
               std::string_view drive_letters);

// The program ends through the exit item with status 0.
::testing::AssertionResult exits_through_the_menu(PtySession& session);

}  // namespace pk::e2e::flows
