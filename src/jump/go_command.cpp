#include "jump/go_command.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "interpreter/batch_file.h"
#include "interpreter/line_parsing.h"
#include "text/cp437.h"
#include "text/shown.h"
#include "dos/dos.h"
#include "gobat/go_bat_format.h"
#include "gobat/label_index.h"
#include "dos/error.h"
#include "dos/paths.h"
#include "jump/chooser_terminal.h"
#include "jump/go_blocks.h"
#include "jump/go_name.h"
#include "jump/go_words.h"
#include "jump/home.h"
#include "jump/indexed_jump.h"
#include "jump/label_hints.h"
#include "process/children.h"
#include "process/signals.h"
#include "text/ascii.h"
#include "text/numbers.h"
#include "gobat/program_files.h"

namespace pk::jump {

namespace {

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
void follow_block_here(const dos::DriveTable& drives, const Block& block, Jump& jump) {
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

// The jump's outcome and directories as one text, and back: the paths hold
// no NUL.
std::string jump_text(const Jump& jump) {
  return std::to_string(static_cast<int>(jump.outcome)) + '\0' + jump.dos_dir + '\0' + jump.host_dir;
}

void take_jump_text(std::string_view text, Jump& jump) {
  const auto first = text.find('\0');
  const auto second = text.find('\0', first + 1);
  jump.outcome = static_cast<Outcome>(std::stoi(std::string(text.substr(0, first))));
  jump.dos_dir = std::string(text.substr(first + 1, second - first - 1));
  jump.host_dir = std::string(text.substr(second + 1));
}

// follow_block_here for block_at(0), block_at(1), ... in turn, in one child
// process, so that a drive that does not answer keeps the child and never
// this process (nor the shell that waits for it): each block is answered
// for within the probe limit, and the first found ends the run. A block
// not answered for in time is NoAnswer, and ends it too.
std::vector<Jump> follow_blocks(const dos::DriveTable& drives, std::size_t count,
                                const std::function<const Block&(std::size_t)>& block_at) {
  process::StepAnswers answers = process::run_bounded_steps(process::kProbeLimit, count, [&](std::size_t k) {
    Jump found;
    follow_block_here(drives, block_at(k), found);
    return process::Step{jump_text(found), found.outcome == Outcome::Found};
  });
  std::vector<Jump> followed(answers.answers.size());
  for (std::size_t k = 0; k < followed.size(); ++k) take_jump_text(answers.answers[k], followed[k]);
  if (answers.stalled) {
    Jump stalled;
    stalled.outcome = Outcome::NoAnswer;
    stalled.dos_dir = std::string(1, block_at(followed.size()).drive) + ":";
    followed.push_back(std::move(stalled));
  }
  return followed;
}

void take_outcome(Jump&& from, Jump& jump) {
  jump.outcome = from.outcome;
  jump.dos_dir = std::move(from.dos_dir);
  jump.host_dir = std::move(from.host_dir);
}

// The recorded drive table, else the one in force; Damaged when neither
// can be had.
std::optional<dos::DriveTable> drives_for_jump(const Home& home, const std::optional<dos::DriveTable>& in_force,
                                               Jump& jump) {
  std::optional<dos::DriveTable> recorded;
  try {
    recorded = home.recorded_drives();
  } catch (const dos::DriveTableError& error) {
    jump.detail = error.what();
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

// The drive of the block reached (or gone), when it moved since the scan.
void note_drive_of_reached(const dos::DriveTable& followed, const std::optional<dos::DriveTable>& in_force,
                           Jump& jump) {
  const bool reached = jump.outcome == Outcome::Found || jump.outcome == Outcome::Gone;
  if (!reached || jump.no_record || jump.dos_dir.empty()) return;
  note_moved_drive(followed, in_force, jump.dos_dir.front(), jump);
}

// Where the shell stands, as a DOS path of the drives followed.
std::optional<Standing> standing_of(const dos::DriveTable& drives, const std::optional<std::string>& here) {
  if (!here) return std::nullopt;
  const dos::HostNaming named = dos::name_host_path(drives, *here);
  if (!named.dos_path || named.dos_path->size() < 3) return std::nullopt;
  return Standing{named.dos_path->front(), named.dos_path->substr(2)};
}

// Follows the blocks in go's order from the one after where the shell
// stands, passing over those whose directories have gone; Gone (the first
// tried) when every one has. A drive that does not answer is not asked
// again for the next block.
void follow_in_go_order(const dos::DriveTable& drives, const std::vector<Block>& blocks, const GoQuery& query,
                        Jump& jump) {
  jump.count = blocks.size();
  if (blocks.empty()) return;
  const std::vector<std::size_t> order = go_order(blocks, query.skip);
  const auto here = standing_of(drives, query.here);
  const auto stands = here ? standing_place(blocks, order, *here) : std::nullopt;
  const std::size_t first = stands ? (*stands + 1) % order.size() : 0;
  std::vector<Jump> tried = follow_blocks(drives, order.size(), [&](std::size_t step) -> const Block& {
    return blocks[order[(first + step) % order.size()]];
  });
  const Outcome ended = tried.back().outcome;
  if (ended == Outcome::Found) {
    jump.place = (first + tried.size() - 1) % order.size() + 1;
    for (std::size_t k = 0; k + 1 < tried.size(); ++k) jump.passed_over.push_back(std::move(tried[k].dos_dir));
  }
  const bool last_said = ended == Outcome::Found || ended == Outcome::NoAnswer;
  take_outcome(std::move(last_said ? tried.back() : tried.front()), jump);
}

// Where the block leads, checked in a light child when its directory is
// there as spelt (else in the child that follows blocks as the interpreter
// does); nothing when it is not there so, which the reading of GO.BAT's
// blocks then settles (another spelling, or gone and passed over).
std::optional<Jump> reached_as_spelt(const dos::DriveTable& drives, const Block& block) {
  const auto spelt = dos::Dos(drives).spelt_directory(block.drive, block.directory);
  if (!spelt) return std::nullopt;
  const process::LightAnswer answer =
      process::run_bounded_light(process::kProbeLimit, dos::spelt_directory_there, &*spelt);
  Jump reached;
  switch (answer.kind) {
    case process::LightAnswer::Kind::Answered:
      if (answer.value == 0) return std::nullopt;
      reached.outcome = Outcome::Found;
      reached.dos_dir = spelt->dos_path;
      reached.host_dir = spelt->host_path;
      return reached;
    case process::LightAnswer::Kind::Stalled:
      reached.outcome = Outcome::NoAnswer;
      reached.dos_dir = std::string(1, block.drive) + ":";
      return reached;
    case process::LightAnswer::Kind::NotStarted:
      break;
  }
  reached = std::move(follow_blocks(drives, 1, [&](std::size_t) -> const Block& { return block; }).back());
  if (reached.outcome != Outcome::Found && reached.outcome != Outcome::NoAnswer) return std::nullopt;
  return reached;
}

// The block that the index gave, when it is reached (or its drive does not
// answer).
bool follow_indexed(const dos::DriveTable& drives, const IndexedJump& indexed, Jump& jump) {
  auto reached = reached_as_spelt(drives, indexed.block);
  if (!reached) return false;
  jump.count = indexed.count;
  if (reached->outcome == Outcome::Found) jump.place = indexed.place + 1;
  take_outcome(std::move(*reached), jump);
  return true;
}

}  // namespace

Jump find_jump(const std::string& home_dir, const GoQuery& query, const std::optional<dos::DriveTable>& in_force) {
  Jump jump;
  const Home home(home_dir);
  std::unique_ptr<dos::InputFile> go_bat;
  try {
    go_bat = home.dos().open_read(home.file(gobat::kGoBatName));
  } catch (const dos::DosError&) {
    jump.outcome = Outcome::NoGoBat;
    return jump;
  }
  const auto drives = drives_for_jump(home, in_force, jump);
  if (!drives) return jump;
  const GoName name = parse_go_name(query.word);
  if (name.label.empty()) return jump;
  const auto index = gobat::LabelIndex::open(home.dos(), home.file(gobat::kGoBatName), go_bat->descriptor());
  const auto indexed = indexed_jump(index.get(), go_bat->descriptor(), name, query.skip, standing_of(*drives, query.here));
  if (indexed && follow_indexed(*drives, *indexed, jump)) {
    note_drive_of_reached(*drives, in_force, jump);
    return jump;
  }
  std::vector<Block> blocks = blocks_of_label(index.get(), go_bat->descriptor(), name.label);
  std::erase_if(blocks, [&](const Block& block) { return !block_matches(name, block); });
  follow_in_go_order(*drives, blocks, query, jump);
  note_drive_of_reached(*drives, in_force, jump);
  return jump;
}

Jump find_jump(const std::string& home_dir, std::string_view word, const std::optional<dos::DriveTable>& in_force) {
  return find_jump(home_dir, GoQuery{std::string(word), std::nullopt, SkipList::standard()}, in_force);
}

Jump find_block_jump(const std::string& home_dir, const Block& block, const std::optional<dos::DriveTable>& in_force) {
  Jump jump;
  const auto drives = drives_for_jump(Home(home_dir), in_force, jump);
  if (!drives) return jump;
  take_outcome(std::move(follow_blocks(*drives, 1, [&](std::size_t) -> const Block& { return block; }).front()), jump);
  note_drive_of_reached(*drives, in_force, jump);
  jump.count = 1;
  jump.place = jump.outcome == Outcome::Found ? 1 : 0;
  return jump;
}

std::optional<std::vector<std::string>> syntax_reminder(const std::string& home_dir) {
  const Home home(home_dir);
  std::unique_ptr<dos::BatchFile> go_bat;
  try {
    go_bat = std::make_unique<dos::BatchFile>(home.dos(), home.file(gobat::kGoBatName), &gobat::open_go_bat_index);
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

namespace {

void say_passed_over(const Jump& jump, std::ostream& err) {
  if (jump.passed_over.empty()) return;
  err << text::shown(text::cp437_to_utf8(jump.passed_over.front())) << " no longer exists";
  if (jump.passed_over.size() > 1) err << ", nor do " << text::with_thousands(jump.passed_over.size() - 1) << " more";
  err << "; passed over for the next\n";
}

// The line is put together first and goes out in one write: standard
// error is a terminal, unbuffered, and each piece would be a write of its own.
void say_place(const GoCall& call, std::string_view word, const Jump& jump, std::ostream& err) {
  if (jump.count < 2) return;
  const std::string shown = text::shown(word);
  err << shown + ": " + text::with_thousands(jump.place) + " of " + text::with_thousands(jump.count) + "; " +
             call.command + " " + shown + " again for the next, " + call.command + " -i " + shown + " to choose\n";
}

// What a name not found may have meant.
constexpr std::size_t kMostHints = 5;

std::vector<std::string> hints_for(const std::string& home_dir, std::string_view word) {
  const Home home(home_dir);
  try {
    const auto go_bat = home.dos().open_read(home.file(gobat::kGoBatName));
    return labels_like(go_bat->descriptor(), parse_go_name(text::utf8_to_cp437_lenient(word)).label, kMostHints);
  } catch (const dos::DosError&) {
    return {};
  } catch (const std::system_error&) {
    return {};
  }
}

void say_drives(const Jump& jump, std::ostream& err) {
  if (jump.drive_moved) err << moved_drive_sentence(jump);
  const bool drives_followed = jump.outcome == Outcome::Found || jump.outcome == Outcome::Gone;
  if (jump.no_record && drives_followed) {
    err << "GO.BAT has no drive record (" + std::string(gobat::kDriveRecordName) + "); following the drives in force\n";
  }
}

int say_jump(const GoCall& call, std::string_view word, const Jump& jump, std::ostream& out, std::ostream& err);

// The chooser, and the jump to what was chosen.
int choose(const GoCall& call, std::string_view text, std::ostream& out, std::ostream& err) {
  if (!call.on_terminal) {
    err << call.command << " -i: the chooser needs a terminal on standard input and error\n";
    return 1;
  }
  const Choice choice = choose_on_terminal(call.home_dir, text, call.skip);
  switch (choice.kind) {
    case Choice::Kind::Chosen:
      // The chooser's handlers stay: a signal while the drive is looked at
      // ends the jump as it ends the chooser.
      try {
        return say_jump(call, text, find_block_jump(call.home_dir, choice.block, call.in_force), out, err);
      } catch (const process::Interrupted& ended) {
        return 128 + ended.signal;
      }
    case Choice::Kind::Left:
      return 1;
    case Choice::Kind::NoTerminal:
      err << call.command << " -i: " << choice.detail << '\n';
      return 1;
    case Choice::Kind::NoGoBat:
      err << "There is no GO.BAT in " << text::shown(call.home_dir)
          << " that can be read; run Create/Update in PATHKITE\n";
      return 1;
    case Choice::Kind::Ended:
      return 128 + choice.signal;
  }
  return 1;
}

// Label not found: on a terminal, the chooser with the word typed when some
// label is like it; else the labels like it.
int say_not_found(const GoCall& call, std::string_view word, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> hints = hints_for(call.home_dir, word);
  if (call.on_terminal && !hints.empty()) {
    err << "No label " << text::shown(word) << "; choose among those like it\n";
    return choose(call, word, out, err);
  }
  err << "Label not found\n";
  if (hints.empty()) return 1;
  err << "Labels like it:\n";
  for (const std::string& label : hints) err << "  " << text::shown(text::cp437_to_utf8(label)) << '\n';
  return 1;
}

int say_jump(const GoCall& call, std::string_view word, const Jump& jump, std::ostream& out, std::ostream& err) {
  say_drives(jump, err);
  switch (jump.outcome) {
    case Outcome::Found:
      say_passed_over(jump, err);
      say_place(call, word, jump, err);
      out << jump.host_dir << (jump.host_dir.ends_with('/') ? "" : "/");
      return 0;
    case Outcome::LabelNotFound:
      return say_not_found(call, word, out, err);
    case Outcome::Gone:
      err << text::shown(text::cp437_to_utf8(jump.dos_dir));
      if (!jump.host_dir.empty()) err << " (" << text::shown(jump.host_dir) << ")";
      err << " no longer exists";
      if (jump.count > 1) err << ", nor does any other of its " << text::with_thousands(jump.count);
      err << "; a new Create/Update brings GO.BAT up to date\n";
      return 1;
    case Outcome::NoGoBat:
      err << "There is no GO.BAT in " << text::shown(call.home_dir) << "; run Create/Update in PATHKITE\n";
      return 1;
    case Outcome::Damaged:
      err << jump.detail << "; a new Create/Update brings it up to date\n";
      return 1;
    case Outcome::NoAnswer:
      err << "Drive " << jump.dos_dir << " does not answer; try again when it does\n";
      return 1;
  }
  return 1;
}

int say_reminder(const std::string& home_dir, std::ostream& out, std::ostream& err) {
  const auto reminder = syntax_reminder(home_dir);
  if (!reminder) {
    err << "There is no GO.BAT with a syntax reminder in " << text::shown(home_dir)
        << "; run Create/Update in PATHKITE\n";
    return 1;
  }
  // GO.BAT's text, its control bytes shown rather than sent to the terminal.
  for (const std::string& line : *reminder) out << text::shown(line) << '\n';
  return 0;
}

}  // namespace

int run_jump(const GoCall& call, std::ostream& out, std::ostream& err) {
  const GoWords words = read_go_words(call.words);
  switch (words.ask) {
    case GoAsk::Reminder:
      return say_reminder(call.home_dir, out, err);
    case GoAsk::Help:
      out << go_usage(call.command);
      return 0;
    case GoAsk::Usage:
      err << call.command << ": " << words.problem << "\n" << go_usage(call.command);
      return 2;
    case GoAsk::Choose:
      return choose(call, words.text, out, err);
    case GoAsk::Jump:
      break;
  }
  const GoQuery query{text::utf8_to_cp437_lenient(words.text), call.here, call.skip};
  return say_jump(call, words.text, find_jump(call.home_dir, query, call.in_force), out, err);
}

}  // namespace pk::jump
