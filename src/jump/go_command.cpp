#include "jump/go_command.h"

#include <memory>

#include "interpreter/batch_file.h"
#include "interpreter/line_parsing.h"
#include "text/cp437.h"
#include "text/shown.h"
#include "dos/dos.h"
#include "gobat/drive_record.h"
#include "gobat/go_bat_format.h"
#include "gobat/label_index.h"
#include "dos/error.h"
#include "dos/paths.h"
#include "jump/home.h"
#include "text/ascii.h"
#include "gobat/program_files.h"

namespace pk::jump {

namespace {

// The two lines after a label in a block that Create/Update wrote: the
// drive ("C:") and the change of directory ("CD \WP51\MEMOS").
struct Block {
  char drive = 0;
  std::string directory;
};

std::optional<Block> read_block(dos::BatchFile& go_bat) {
  const auto drive_line = go_bat.next_line();
  const auto cd_line = go_bat.next_line();
  if (!drive_line || !cd_line) return std::nullopt;
  const std::string_view drive = text::trim(*drive_line);
  if (drive.size() != 2 || dos::drive_named(drive) == 0) return std::nullopt;
  const dos::CommandName cd = dos::split_command(text::trim(*cd_line));
  if (!dos::dos_names_equal(cd.name, "CD") && !dos::dos_names_equal(cd.name, "CHDIR")) return std::nullopt;
  std::string directory;
  for (const char c : text::trim(cd.tail)) {
    if (c != '"') directory.push_back(c);
  }
  if (directory.empty()) return std::nullopt;
  return Block{dos::drive_named(drive), directory};
}

// The label that GO NAME's "GOTO %1" looks for: double quotes only group,
// and a colon in front is no part of the name.
std::string goto_label(std::string_view name) {
  std::string label;
  for (const char c : name) {
    if (c != '"') label.push_back(c);
  }
  if (!label.empty() && label.front() == ':') label.erase(0, 1);
  return label;
}

// Whether the block's drive stands elsewhere in the table in force than in
// the one followed, and so would send GO NAME there.
void note_moved_drive(const dos::DriveTable& followed, const std::optional<dos::DriveTable>& in_force,
                      char drive, Jump& jump) {
  if (!in_force || followed.root(drive) == in_force->root(drive)) return;
  jump.drive_moved = true;
  jump.drive = drive;
  jump.recorded_root = followed.root(drive);
  jump.in_force_root = in_force->root(drive);
}

// The sentence for a drive that moved since the scan.
std::string moved_drive_sentence(const Jump& jump) {
  const std::string drive = std::string(1, jump.drive) + ":";
  const std::string now = jump.in_force_root.empty() ? "is in no drive table now"
                                                     : "stands for " + text::shown(jump.in_force_root) + " now";
  return "Drive " + drive + " " + now + ", but stood for " + text::shown(jump.recorded_root) +
         " when GO.BAT was made, so go follows GO.BAT's drive " + drive + ".\n";
}

// Changes to the block's drive and directory as the interpreter does;
// what is missing makes the jump Gone.
void follow_block(const dos::DriveTable& drives, const Block& block, Jump& jump) {
  dos::Dos target({drives, dos::process_working_directory().path, {}});
  try {
    target.change_drive(block.drive);
    target.change_directory(block.directory);
    jump.outcome = Outcome::Found;
    jump.dos_dir = target.current_directory();
    jump.host_dir = target.current_host_directory();
  } catch (const dos::DosError&) {
    jump.outcome = Outcome::Gone;
    const std::string wanted = std::string(1, block.drive) + ":" + block.directory;
    try {
      jump.dos_dir = target.full_path(wanted);
      jump.host_dir = target.host_path(jump.dos_dir);
    } catch (const dos::DosError&) {
      jump.dos_dir = wanted;
      jump.host_dir.clear();  // the drive is not in the table at all
    }
  }
}

// The recorded drive table, else the one in force; Damaged when neither
// can be had.
std::optional<dos::DriveTable> drives_for_jump(const Home& home, const std::optional<dos::DriveTable>& in_force,
                                               Jump& jump) {
  std::optional<dos::DriveTable> recorded;
  try {
    recorded = dos::read_drive_record(home.dos(), home.file(gobat::kDriveRecordName));
  } catch (const dos::DriveTableError& error) {
    jump.detail = std::string(gobat::kDriveRecordName) + ": " + error.what();
  } catch (const dos::DosError& error) {
    jump.detail = std::string(gobat::kDriveRecordName) + ": " + dos::error_message(error.number());
  }
  if (!jump.detail.empty()) {
    jump.outcome = Outcome::Damaged;
    return std::nullopt;
  }
  if (recorded) return recorded;
  jump.no_record = true;
  if (!in_force) {
    jump.outcome = Outcome::Damaged;
    jump.detail = "DOSDRIVES is malformed, and GO.BAT has no drive record to follow";
  }
  return in_force;
}

}  // namespace

Jump find_jump(const std::string& home_dir, std::string_view name, const std::optional<dos::DriveTable>& in_force) {
  Jump jump;
  const Home home(home_dir);
  std::unique_ptr<dos::BatchFile> go_bat;
  try {
    go_bat = std::make_unique<dos::BatchFile>(home.dos(), home.file(gobat::kGoBatName), &dos::open_go_bat_index);
  } catch (const dos::DosError&) {
    jump.outcome = Outcome::NoGoBat;
    return jump;
  }
  const auto drives = drives_for_jump(home, in_force, jump);
  if (!drives) return jump;
  const std::string label = goto_label(name);
  if (label.empty() || !go_bat->go_to(label)) {
    jump.outcome = Outcome::LabelNotFound;
    return jump;
  }
  const auto block = read_block(*go_bat);
  if (!block) {
    jump.outcome = Outcome::NotABlock;
    return jump;
  }
  if (!jump.no_record) note_moved_drive(*drives, in_force, block->drive, jump);
  follow_block(*drives, *block, jump);
  return jump;
}

std::optional<std::vector<std::string>> syntax_reminder(const std::string& home_dir) {
  const Home home(home_dir);
  std::unique_ptr<dos::BatchFile> go_bat;
  try {
    go_bat = std::make_unique<dos::BatchFile>(home.dos(), home.file(gobat::kGoBatName), &dos::open_go_bat_index);
  } catch (const dos::DosError&) {
    return std::nullopt;
  }
  if (!go_bat->go_to(gobat::kReminderLabel)) return std::nullopt;
  // Only ECHO lines are shown, up to the next label: nothing of GO.BAT runs.
  std::vector<std::string> lines;
  while (const auto line = go_bat->next_line()) {
    std::string_view text = text::trim(*line);
    while (!text.empty() && text.front() == '@') text = text::trim(text.substr(1));
    if (dos::dos_names_equal(text, "ECHO.")) {
      lines.emplace_back();
    } else if (text.size() > 5 && dos::dos_names_equal(text.substr(0, 5), "ECHO ")) {
      lines.push_back(text::cp437_to_utf8(text.substr(5)));
    } else {
      break;
    }
  }
  return lines;
}

int run_jump(const std::string& home_dir, const std::vector<std::string>& names,
             const std::optional<dos::DriveTable>& in_force, std::ostream& out, std::ostream& err) {
  if (names.empty()) {
    const auto reminder = syntax_reminder(home_dir);
    if (!reminder) {
      err << "There is no GO.BAT with a syntax reminder in " << text::shown(home_dir)
          << "; run Create/Update in PATHKITE\n";
      return 1;
    }
    for (const std::string& line : *reminder) out << line << '\n';
    return 0;
  }
  const Jump jump = find_jump(home_dir, text::utf8_to_cp437_lenient(names.front()), in_force);
  if (jump.drive_moved) err << moved_drive_sentence(jump);
  const bool drives_followed = jump.outcome == Outcome::Found || jump.outcome == Outcome::Gone;
  if (jump.no_record && drives_followed) {
    err << "GO.BAT has no drive record (" << gobat::kDriveRecordName << "); following the drives in force\n";
  }
  switch (jump.outcome) {
    case Outcome::Found:
      out << jump.host_dir << (jump.host_dir.ends_with('/') ? "" : "/");
      return 0;
    case Outcome::LabelNotFound:
      err << "Label not found\n";
      return 1;
    case Outcome::Gone:
      err << text::shown(text::cp437_to_utf8(jump.dos_dir));
      if (!jump.host_dir.empty()) err << " (" << text::shown(jump.host_dir) << ")";
      err << " no longer exists; a new Create/Update brings GO.BAT up to date\n";
      return 1;
    case Outcome::NoGoBat:
      err << "There is no GO.BAT in " << text::shown(home_dir) << "; run Create/Update in PATHKITE\n";
      return 1;
    case Outcome::NotABlock:
      err << "GO.BAT's label " << text::shown(names.front()) << " leads to no drive and directory\n";
      return 1;
    case Outcome::Damaged:
      err << jump.detail << "; a new Create/Update brings it up to date\n";
      return 1;
  }
  return 1;
}

}  // namespace pk::jump
