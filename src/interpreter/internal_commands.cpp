// The bodies of the internal commands, and their table.

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/batch_file.h"
#include "interpreter/line_parsing.h"
#include "dos/error.h"
#include "interpreter/interpreter.h"
#include "interpreter/interpreter_shared.h"
#include "dos/paths.h"
#include "process/signals.h"
#include "text/ascii.h"
#include "text/cp437.h"

namespace pk::dos {

using namespace interpreter_detail;

namespace {

// Drops every double quote, wherever it stands, and keeps the blanks: "C:\A B"\C becomes C:\A B\C.
// CD takes its whole tail as one path this way, where the commands that use take_word stop at the
// first blank.
std::string without_quotes(std::string_view text) {
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != '"'; });
  return out;
}

}  // namespace

// A static member, so that the table may name the private handlers; it is built at the first call
// and shared from then on. The flags decide what a handler is given: with kRawTail the tail as
// written and an Output on the console, otherwise the tail with its redirections taken out. A new
// command needs a row here and a handler of the same signature.
const std::vector<Interpreter::Internal>& Interpreter::internals() {
  static const std::vector<Internal> table = {
      {"CD", &Interpreter::cmd_cd, kRunsOn},     {"CHDIR", &Interpreter::cmd_cd, kRunsOn},
      {"DEL", &Interpreter::cmd_del, 0},         {"ERASE", &Interpreter::cmd_del, 0},
      {"ECHO", &Interpreter::cmd_echo, kRunsOn}, {"CLS", &Interpreter::cmd_cls, 0},
      {"TYPE", &Interpreter::cmd_type, 0},       {"DIR", &Interpreter::cmd_dir, 0},
      {"REM", &Interpreter::cmd_rem, kRawTail},  {"GOTO", &Interpreter::cmd_goto, 0},
      {"CALL", &Interpreter::cmd_call, kRawTail}, {"EXIT", &Interpreter::cmd_exit, 0},
      {"IF", &Interpreter::cmd_if, kRawTail},    {"PATH", &Interpreter::cmd_path, kRawTail},
  };
  return table;
}

// The tail may start right at the name: CD.. arrives here as "..". An empty tail shows the current
// directory, a bare drive such as D: shows that drive's directory without moving to it, and
// anything else is a directory to change to.
bool Interpreter::cmd_cd(std::string_view tail, Output& out) {
  const std::string target = without_quotes(text::trim(tail));
  if (target.empty()) {
    out.line(dos_.current_directory());
    return true;
  }
  if (is_drive_text(target)) {
    if (!dos_.drives().has(target[0])) {
      say(msg::kInvalidDrive);
      return false;
    }
    out.line(dos_.current_directory(drive_named(target)));
    return true;
  }
  try {
    dos_.change_directory(target);
    return true;
  } catch (const DosError& error) {
    // A missing drive and a missing directory both arrive as a DosError; the error's number and
    // the drive in its path tell which message fits.
    say(is_drive_failure(error, dos_.drives()) ? msg::kInvalidDrive : msg::kInvalidDirectory);
    return false;
  }
}

// Takes the first word only and ignores what follows it. The checks run before the removal so that
// each case gets its own message; a DosError from the removal itself is not caught here but in
// execute(), which prints it.
bool Interpreter::cmd_del(std::string_view tail, Output&) {
  std::string_view rest = tail;
  const std::string target = take_word(rest);
  if (target.empty()) {
    say(msg::kParameterMissing);
    return false;
  }
  if (!dos_.exists(target)) {
    const char drive = drive_named(target);
    // drive_named gives 0 for a name without a drive, and such a name is reported as a missing
    // file.
    say(drive && !dos_.drives().has(drive) ? msg::kInvalidDrive : msg::kFileNotFound);
    return false;
  }
  if (dos_.is_directory(target)) {
    say(msg::kAccessDenied);
    return false;
  }
  dos_.remove_file(target);
  return true;
}

// The tail still carries the character that ended the name. " ON" switches the state, ".ON" prints
// ON, "." prints an empty line, and a tail of blanks shows the state just as an empty one does.
bool Interpreter::cmd_echo(std::string_view tail, Output& out) {
  if (tail.empty()) {
    out.line(echo_ ? msg::kEchoOn : msg::kEchoOff);
    return true;
  }
  // The character after ECHO only separates; a blank one may lead to a state.
  const bool blank = tail.front() == ' ' || tail.front() == '\t';
  const std::string_view text = tail.substr(1);
  const std::string word = text::ascii_upper(text::trim(text));
  if (blank && word.empty()) {
    out.line(echo_ ? msg::kEchoOn : msg::kEchoOff);
  } else if (blank && (word == "ON" || word == "OFF")) {
    echo_ = word == "ON";
  } else {
    // Written untrimmed: only the one separator is gone, so further leading blanks reach the
    // output.
    out.line(text);
  }
  return true;
}

// PATH alone shows the search path; PATH dirs sets it; PATH ; empties it.
bool Interpreter::cmd_path(std::string_view tail, Output& out) {
  const std::string_view dirs = text::trim(tail);
  if (dirs.empty()) {
    const std::string path = dos_.search_path_text();
    out.line(path.empty() ? "No Path" : "PATH=" + path);
  } else {
    dos_.set_search_path(dirs);
  }
  return true;
}

bool Interpreter::cmd_cls(std::string_view, Output&) {
  console_.clear();
  return true;
}

// Copies the file's bytes unchanged, a chunk at a time, until a read gives 0. A missing file and a
// directory get the same message.
bool Interpreter::cmd_type(std::string_view tail, Output& out) {
  std::string_view rest = tail;
  const std::string target = take_word(rest);
  if (target.empty()) {
    say(msg::kParameterMissing);
    return false;
  }
  if (!dos_.exists(target) || dos_.is_directory(target)) {
    say(msg::kFileNotFound);
    return false;
  }
  const auto file = dos_.open_read(target);
  std::array<char, 4096> chunk;
  while (const std::size_t got = file->read(chunk.data(), chunk.size())) {
    // Asked once for each chunk, before it is written, so that a long file can be left midway.
    process::throw_if_terminated();
    // Ctrl-C stops the listing; a batch file that runs it takes the key and stops too.
    if (process::interrupt_key_pressed()) return false;
    out.write(std::string_view(chunk.data(), got));
  }
  return true;
}

// The last word that is no switch wins, and without one the current directory is listed. The
// target has to be a directory: the name of a file ends in "File not found".
bool Interpreter::cmd_dir(std::string_view tail, Output& out) {
  std::string target = ".";
  for (const std::string& word : split_words(tail)) {
    if (!word.starts_with('/')) target = word;  // switches change nothing here
  }
  if (!dos_.is_directory(target)) {
    say(msg::kFileNotFound);
    return false;
  }
  std::vector<std::pair<std::string, std::string>> entries;  // name, size or <DIR>
  for (Dos::DirectoryEntry& entry : dos_.list_directory(target)) {
    entries.emplace_back(std::move(entry.name),
                         entry.directory ? "<DIR>" : text::right_aligned(std::to_string(entry.size), 10));
  }
  // Pairs compare by name first; the size text matters only between equal names.
  std::sort(entries.begin(), entries.end());
  out.line(" Directory of " + dos_.full_path(target));
  out.line("");
  std::size_t files = 0;
  for (const auto& [name, size] : entries) {
    out.line(text::padded(name, 13) + size);
    // The <DIR> text doubles as the mark of a directory; a size is only digits and padding, so it
    // cannot be mistaken for one.
    if (size != "<DIR>") ++files;
  }
  out.line(text::right_aligned(std::to_string(files), 9) + " file(s)");
  return true;
}

bool Interpreter::cmd_rem(std::string_view, Output&) { return true; }

// Works on the innermost running batch file, the last of batch_runs_. Only the first word counts
// and one leading colon is dropped, so GOTO :END and GOTO END look for the same label.
bool Interpreter::cmd_goto(std::string_view tail, Output&) {
  if (batch_runs_.empty()) return true;  // outside a batch file GOTO does nothing
  std::string_view rest = tail;
  std::string label = take_word(rest);
  if (label.starts_with(':')) label.erase(0, 1);
  if (!label.empty() && batch_runs_.back()->file->go_to(label)) return true;
  say(msg::kLabelNotFound);
  // Other commands return false for lesser failures too, such as a file not found; the flag on the
  // run sets a missing label apart from those.
  batch_runs_.back()->failed = true;
  return false;
}

// The tail is raw, so redirections written after CALL are still in it and are opened by the nested
// execute() for the command called.
bool Interpreter::cmd_call(std::string_view tail, Output&) { return execute_nested(tail, true); }

bool Interpreter::cmd_exit(std::string_view, Output&) {
  // Only sets the flag; the command itself ends nothing, and whoever runs the lines has to ask for
  // it.
  exit_requested_ = true;
  return true;
}

// Reads an optional NOT, then one of three conditions, and leaves the command to run in rest.
// before_word marks where the condition starts, because a comparison has to be read again from
// there: in IF A == B the first word is only A.
bool Interpreter::cmd_if(std::string_view tail, Output&) {
  std::string_view rest = tail;
  std::string_view before_word = rest;
  std::string word = text::ascii_upper(take_word(rest));
  const bool negate = word == "NOT";
  if (negate) {
    before_word = rest;
    word = text::ascii_upper(take_word(rest));
  }
  bool holds = false;
  if (word == "EXIST") {
    const std::string target = take_word(rest);
    holds = !target.empty() && dos_.file_exists(target);  // a file only, as on DOS
  } else if (word == "ERRORLEVEL") {
    const std::string number = take_word(rest);
    int level = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), level);
    // The whole word must be a number that fits an int: 1X, an empty word and an overflow are all
    // syntax errors.
    if (error != std::errc() || end != number.data() + number.size()) {
      say(msg::kSyntaxError);
      return false;
    }
    // True for the given level and above: after a status of 3, ERRORLEVEL 2 holds and ERRORLEVEL 4
    // does not.
    holds = last_status_ >= level;
  } else if (const auto comparison = take_comparison(before_word)) {
    // An exact comparison, letter case and quotes included: "A"==A is false.
    holds = comparison->left == comparison->right;
    rest = before_word;
  } else {
    say(msg::kSyntaxError);
    return false;
  }
  // Checked before the condition is used, so an IF without a command is an error even when it
  // would have skipped it.
  if (text::trim(rest).empty()) {
    say(msg::kSyntaxError);
    return false;
  }
  // The command runs when holds and negate differ. For IF NOT EXIST with the file present both are
  // true, so the command is skipped, and a skipped command counts as success.
  return holds == negate ? true : execute_nested(rest, false);
}

}  // namespace pk::dos
