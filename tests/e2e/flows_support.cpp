/*
 * Lays out the temporary drives a test needs, starts the program on them in a pseudo-terminal, and
 * turns what its screen shows into assertion results. A World creates its directories and copies
 * the tools while it is constructed; whatever the program must find at start-up has to be written
 * before start(). The screen helpers keep no state: they wait on the session they are given and,
 * when a wait fails, put the screen into the message.
 */
#include "e2e/flows_support.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "text/ascii.h"

namespace pk::e2e::flows {

namespace {

// The scratch and probe files, and the listing, in upper case.
constexpr std::array<std::string_view, 4> kScratchNames = {"--------", "--------.---",
                                                           "$$$$$$$$.$$$", "TEMP.FIL"};

// A scratch file, or a file that a replacing write leaves beside its
// target (a hidden name).
bool is_stray(const std::string& name) {
  // Upper-casing the name first means that temp.fil counts as TEMP.FIL.
  return name.starts_with('.') ||
         std::find(kScratchNames.begin(), kScratchNames.end(), text::ascii_upper(name)) != kScratchNames.end();
}

}  // namespace

std::string file_bytes(const fs::path& path) { return test::read_host_file(path); }

void write_bytes(const fs::path& path, std::string_view bytes) { test::write_host_file(path, bytes); }

// own_c_ is declared before c_, so its directory exists when c_ takes the path; with the two
// members swapped, c_ would read an optional not yet constructed.
World::World() : own_c_(std::in_place), c_(own_c_->path()) {
  fs::create_directories(work());
  make_tools();
}

// own_c_ stays empty here: the start-up drive belongs to the caller, who must keep it in place
// while the world is in use.
World::World(const fs::path& start_drive) : c_(start_drive) {
  fs::create_directories(work());
  make_tools();
}

void World::make_tools() {
  fs::create_directories(t() / "BIN");
  for (const char* scanner : {"LD.EXE", "CHKDSK.EXE"})
    fs::copy_file(fs::path(PK_BUILD_DIR) / scanner, t() / "BIN" / scanner);
}

std::string World::dosdrives(std::string_view extra) const {
  std::string table = "C=" + c_.string() + ";D=" + d().string() + ";T=" + t().string();
  if (!extra.empty()) table += ";" + std::string(extra);
  return table;
}

// Returned by value, so a test can alter its copy before making a session of it.
Launch World::launch() const {
  Launch launch;
  launch.cwd = work();
  launch.dosdrives = dosdrives();
  return launch;
}

std::unique_ptr<PtySession> World::start() const { return std::make_unique<PtySession>(launch()); }

void World::save_settings(std::string_view bytes) const { write_bytes(work() / "PATHKITE.SET", bytes); }

std::string World::settings() const { return file_bytes(work() / "PATHKITE.SET"); }

void World::fake_scanner(std::string_view dir, std::string_view commands) const {
  fs::create_directories(t() / dir);
  const fs::path scanner = t() / dir / "LD.EXE";
  write_bytes(scanner, "#!/bin/sh\n" + std::string(commands) + "\n");
  // The mode is replaced, not added to; without the execute bit the script could not be run as a
  // program.
  fs::permissions(scanner, fs::perms::owner_all);
}

void World::make_dirs(const fs::path& drive, const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) fs::create_directories(drive / dir);
}

std::vector<std::string> World::stray_files() const {
  std::vector<std::string> strays;
  // Looks at the entries of these five directories only, not below them: a scratch file in D:\DOCS
  // would not be reported.
  for (const fs::path& dir : {c_, work(), d(), t(), t() / "BIN"}) {
    // With an error code, a directory that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
      const std::string name = entry.path().filename().string();
      if (is_stray(name)) strays.push_back((dir / name).string());
    }
  }
  return strays;
}

void put_held_scan(const World& world, const fs::path& go_on) {
  World::make_dirs(world.d(), {"DOCS"});
  // The path is an argument to %s, so printf leaves its backslash alone, while \r\n in the format
  // becomes a real line end. The loop then looks for go_on every 0.02 seconds. That path stands in
  // single quotes and must not contain one.
  world.fake_scanner("SLOW", "printf '%s\\r\\n' 'D:\\DOCS'\nwhile [ ! -e '" + go_on.string() +
                                 "' ]; do sleep 0.02; done");
  world.save_settings("LD\r\nT:\\SLOW\r\nD\r\n");
}

std::string put_go_bat_too_big_for_the_disk(World& world) {
  std::vector<std::string> dirs;
  // Each name is 96 + 4 = 100 characters, ending in 1000 to 1199, so the 200 names differ and come
  // to 20,000 characters.
  for (int i = 0; i < 200; ++i) dirs.push_back(std::string(96, 'N') + std::to_string(1000 + i));
  World::make_dirs(world.d(), dirs);
  const std::string old_go_bat = "@ECHO OFF\r\nECHO the old GO.BAT\r\n";
  write_bytes(world.work() / "GO.BAT", old_go_bat);
  return old_go_bat;
}

::testing::AssertionResult shows(PtySession& session, int row, int col, std::string_view text) {
  if (session.wait_for_text(row, col, text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << text << "\" at row " << row << ", column "
                                       << col << "; the screen:\n"
                                       << session.screen_text();
}

::testing::AssertionResult shows_anywhere(PtySession& session, std::string_view text) {
  // Text left over from an earlier step matches too; this shows that the text is there, not that
  // it is new.
  if (session.wait_until([&] { return session.screen_text().find(text) != std::string::npos; }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no \"" << text << "\" on the screen:\n"
                                       << session.screen_text();
}

::testing::AssertionResult main_menu_ready(PtySession& session) {
  if (!session.wait_until([&] {
        return has_text(session, 7, 35, "MAIN MENU", kBrightWhite, kGreen) &&
               has_text(session, 9, 25, " 1  Create/Update GO.BAT File ", kYellow, kRed);
      }))
    return ::testing::AssertionFailure() << "no main menu with item 1 highlighted:\n"
                                         << session.screen_text();
  // Title and bar can both match while other parts are still being drawn, so the screen is left to
  // settle before the caller sends a key.
  session.settle();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult terminal_restored(const PtySession& session) {
  if (!same_modes(session.modes(), session.initial_modes()))
    return ::testing::AssertionFailure() << "terminal modes not restored";
  if (!session.cursor_visible()) return ::testing::AssertionFailure() << "cursor left hidden";
  return ::testing::AssertionSuccess();
}

// A failed ASSERT_TRUE leaves only this helper; the caller runs on unless it checks for a fatal
// failure itself.
void open_path_entry(PtySession& session, char scanner_digit) {
  session.send("2");
  ASSERT_TRUE(shows(session, 7, 27, "SETUP / CONFIGURATION MENU"));
  session.send(std::string(1, scanner_digit));
  ASSERT_TRUE(shows(session, 15, 15, "TYPE HERE =\x10"));
}

void run_setup(PtySession& session, char scanner_digit, std::string_view path,
               std::string_view drive_letters) {
  session.send(std::string(1, scanner_digit));
  ASSERT_TRUE(shows(session, 15, 15, "TYPE HERE =\x10"));
  session.send(path);
  session.send(send::kEnter);
  ASSERT_TRUE(shows(session, 15, 33, "Path verified!"));
  session.send(" ");
  ASSERT_TRUE(shows(session, 7, 31, "DRIVE SPECIFICATION"));
  session.send("2");
  ASSERT_TRUE(shows(session, 7, 32, "DRIVE  SELECTION"));
  session.send(drive_letters);
  session.send(send::kEnd);
  ASSERT_TRUE(session.wait_until([&] { return has_text(session, 19, 58, "Done!", kYellow, kRed); }))
      << session.screen_text();
  // Nothing is awaited after this Enter, so the caller has to wait for the next screen.
  session.send(send::kEnter);
}

::testing::AssertionResult exits_through_the_menu(PtySession& session) {
  session.send("5");
  const std::optional<ExitStatus> status = session.wait_exit();
  if (!status) return ::testing::AssertionFailure() << "still running:\n" << session.screen_text();
  // The signal is checked as well, so a program that was killed fails whatever its code.
  if (status->code != 0 || status->signal != 0)
    return ::testing::AssertionFailure() << "ended with status " << status->code << ", signal "
                                         << status->signal;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult has_lines(PtySession& session, std::span<const ScreenLine> lines, int bg) {
  // Does not wait, and stops at the first line that differs.
  for (const ScreenLine& line : lines)
    if (auto drawn = has_text(session, line.row, line.col, line.text, line.fg, bg); !drawn) return drawn;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult shows_screen(PtySession& session, std::span<const ScreenLine> lines, int bg) {
  // The table must not be empty, and should end with the line drawn last, since that is the one
  // waited for.
  const ScreenLine& last = lines.back();
  if (auto shown = shows(session, last.row, last.col, last.text); !shown) return shown;
  session.settle();
  return has_lines(session, lines, bg);
}

}  // namespace pk::e2e::flows
