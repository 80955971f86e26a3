/*
 * Builds a DOS-like program context over temporary host directories and reads back what a run did.
 * The drive constructor turns letters into a table string, start() parses that table and makes the
 * start-up directory, and the program fixture is built from the result. create() then runs the
 * generator, while the fake scanners append to a log outside the drives that scanner_runs() and
 * scanner_args() split apart.
 */
#include "generate/generate_fixture.h"

#include <algorithm>
#include <sstream>

#include "frame/look.h"

namespace pk::test {

// The frame is stored before the hook runs, so a hook that throws still leaves it as the last
// entry.
void RecordingDevice::present(const screen::Grid& cells, int cursor_row, int cursor_col) {
  ScriptedDevice::present(cells, cursor_row, cursor_col);
  frames.push_back(cells);
  if (on_present) on_present(cells);
}

// A tone played before the first frame adds no entry, so an index into at_tone matches the tone
// number only once a frame has been shown.
void RecordingDevice::play_tone(int hz, int ticks) {
  ScriptedDevice::play_tone(hz, ticks);
  if (!frames.empty()) at_tone.push_back(frames.back());
}

void RecordingDevice::ring_bell() {
  ScriptedDevice::ring_bell();
  if (!frames.empty()) at_bell.push_back(frames.back());
}

namespace {

// The fake scanners log "DOSCD|arguments" and list the drive they run on:
// its root, one directory and, for CHKDSK, a file.
constexpr const char* kFakeLd = R"(#!/bin/sh
printf '%s|%s\n' "$DOSCD" "$*" >> "$PK_SCAN_LOG"
d=${DOSCD%"${DOSCD#??}"}
printf '\r\n%s\\ (root)\r\n%s\\DOS\r\n\r\n1 directories\r\n' "$d" "$d"
)";
// In both scripts d keeps the first two characters of DOSCD: for C:\WORK the inner expansion gives
// \WORK, and cutting that suffix leaves C:.
constexpr const char* kFakeChkdsk = R"(#!/bin/sh
printf '%s|%s\n' "$DOSCD" "$*" >> "$PK_SCAN_LOG"
d=${DOSCD%"${DOSCD#??}"}
printf 'Volume FAKE\r\nDirectory %s\\\r\n%s\\COMMAND.COM\r\nDirectory %s\\DOS\r\n' "$d" "$d" "$d"
)";

std::vector<std::string> log_lines(const std::filesystem::path& log) {
  std::vector<std::string> lines;
  std::istringstream in(read_host_file(log));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

GenerateDrives::GenerateDrives(const std::string& letters, const std::string& missing,
                               const std::string& start_directory)
    : start_dir(start_directory) {
  for (char letter : letters) {
    roots[letter] = std::make_unique<TempDir>();
    // The separator goes between entries only, so "CD" gives C=dir;D=dir.
    if (!drive_table.empty()) drive_table += ';';
    drive_table += std::string(1, letter) + "=" + roots[letter]->str();
  }
  // Missing letters enter the table but not roots, and the "gone" directory is not created here.
  for (char letter : missing) {
    if (!drive_table.empty()) drive_table += ';';
    drive_table += std::string(1, letter) + "=" + (outside.path() / "gone" / std::string(1, letter)).string();
  }
}

// Throws std::out_of_range for a letter without a temporary directory, which includes the missing
// ones.
std::filesystem::path GenerateDrives::host(char drive, const std::string& relative) const {
  const auto& root = roots.at(drive)->path();
  return relative.empty() ? root : root / relative;
}

dos::DosStart GenerateDrives::start() const {
  // Drops the drive prefix, so C:\WORK\SUB becomes WORK/SUB under the root of C; that drive must
  // therefore be among the letters.
  std::string relative = start_dir.substr(3);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const std::filesystem::path start_host = host('C', relative);
  std::filesystem::create_directories(start_host);
  return {dos::DriveTable::parse(drive_table), start_host.string(), {}};
}

// The drives must be the first base, because start() reads their table and roots while the program
// fixture is being constructed.
GenerateContext::GenerateContext(const std::string& letters, const std::string& missing,
                                 const std::string& start_directory)
    : GenerateDrives(letters, missing, start_directory), ProgramFixture(start()) {
  // The environment belongs to the whole process, so the context built last decides where scanners
  // log.
  setenv("PK_SCAN_LOG", (outside.path() / "scan.log").c_str(), 1);
  values.start_dir = gobat::StartDirectory(start_dir);
}

std::filesystem::path GenerateContext::start_file(const std::string& name) const {
  return host('C', start_dir.substr(3)) / name;
}

bool GenerateContext::has_file(const std::string& name) const {
  return dos->exists(shell::full_name(start_dir, name));
}

void GenerateContext::install_fake_scanner(shell::Scanner variant) {
  const auto scanner = host('C', "NU") / std::string(shell::scanner_file(variant));
  write_host_file(scanner, variant == shell::Scanner::LD ? kFakeLd : kFakeChkdsk);
  std::filesystem::permissions(scanner, std::filesystem::perms::owner_all);
}

std::vector<std::string> GenerateContext::scanner_runs() const {
  std::vector<std::string> runs;
  // The text before the first bar is the directory: C:\WORK|C: yields C:\WORK.
  for (const auto& line : log_lines(outside.path() / "scan.log"))
    runs.push_back(line.substr(0, line.find('|')));
  return runs;
}

std::vector<std::string> GenerateContext::scanner_args() const {
  std::vector<std::string> args;
  for (const auto& line : log_lines(outside.path() / "scan.log"))
    args.push_back(line.substr(line.find('|') + 1));
  return args;
}

generate::CreateOutcome GenerateContext::create(shell::Scanner variant, const std::string& drive_list,
                                                const std::string& scanner_path, generate::Writing writing) {
  // Only these two values are set per call; current_drive and drive_ok carry over from an earlier
  // call on the same context.
  values.drive_list = drive_list;
  values.scanner_path = scanner_path;
  frame::draw_panel(screen, 4, 1);
  return generate::create_go_bat(*ctx, variant, values.start_dir, values.drive_list, values.scanner_path,
                          values.current_drive, values.drive_ok, {}, writing);
}

}  // namespace pk::test
