#include "dos/interpreter.h"

#include <cstdio>
#include <iostream>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <utility>

#include "dos/batch_file.h"
#include "dos/command_line.h"
#include "text/cp437.h"
#include "dos/error.h"
#include "dos/paths.h"
#include "dos/program.h"
#include "process/signals.h"
#include "text/ascii.h"

namespace pk::dos {

namespace {

namespace msg {
constexpr std::string_view kBadCommand = "Bad command or file name";
constexpr std::string_view kInvalidDrive = "Invalid drive specification";
constexpr std::string_view kInvalidDirectory = "Invalid directory";
constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kLabelNotFound = "Label not found";
constexpr std::string_view kSyntaxError = "Syntax error";
constexpr std::string_view kParameterMissing = "Required parameter missing";
constexpr std::string_view kAccessDenied = "Access denied";
constexpr std::string_view kEchoOn = "ECHO is on";
constexpr std::string_view kEchoOff = "ECHO is off";
constexpr std::string_view kLineTooLong = "Line too long";
constexpr std::string_view kCallsTooDeep = "Batch files nested too deep";
constexpr std::string_view kCommandsTooDeep = "Commands nested too deep";
}  // namespace msg

constexpr std::string_view kLineEnd = "\r\n";

// The command's name may run on into its argument: ECHO. and CD.. and CD\.
constexpr unsigned kRunsOn = 1;
// The command reads its tail as written, redirections included (IF runs a
// whole command line of its own; REM ignores everything).
constexpr unsigned kRawTail = 2;

bool is_drive_text(std::string_view name) { return name.size() == 2 && drive_named(name) != 0; }

// True when an error concerns a whole drive: one that the table lacks, or
// one whose host directory is gone.
bool is_drive_failure(const DosError& error, const DriveTable& drives) {
  if (error.number() == err::kDiskNotReady) return true;
  const char drive = drive_named(error.path());
  return error.number() == err::kPathNotFound && drive != 0 && !drives.has(drive);
}

std::string without_quotes(std::string_view text) {
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != '"'; });
  return out;
}

// std::getline that keeps at most kLongestLine + 1 bytes of a line and reads
// past the rest, so that a line without end cannot fill the memory.
bool read_bounded_line(std::istream& input, std::string& line) {
  line.clear();
  bool any = false;
  for (char c; input.get(c);) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= kLongestLine) line.push_back(c);
  }
  return any;
}

// Counts a level for as long as it lives.
class Level {
 public:
  explicit Level(std::size_t& depth) : depth_(depth) { ++depth_; }
  ~Level() { --depth_; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

 private:
  std::size_t& depth_;
};

}  // namespace

void Interpreter::Output::write(std::string_view cp437) {
  if (file) {
    file->write(cp437);
  } else {
    console.write(cp437);
  }
}

void Interpreter::Output::line(std::string_view cp437) {
  write(std::string(cp437) + std::string(kLineEnd));
}

Interpreter::Interpreter(Dos& dos, Console& console) : dos_(dos), console_(console) {}

Interpreter::~Interpreter() = default;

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

const Interpreter::Internal* Interpreter::find_internal(std::string_view name, std::string& tail) {
  for (const Internal& command : internals()) {
    if (dos_names_equal(name, command.name)) return &command;
  }
  for (const Internal& command : internals()) {
    const std::size_t n = command.name.size();
    if ((command.flags & kRunsOn) && name.size() > n && dos_names_equal(name.substr(0, n), command.name) &&
        (name[n] == '.' || name[n] == '\\')) {
      tail = std::string(name.substr(n)) + tail;
      return &command;
    }
  }
  return nullptr;
}

bool Interpreter::run_line(std::string_view line) { return execute(line); }

bool Interpreter::execute(std::string_view line, bool call) {
  if (line.size() > kLongestLine) {
    say(msg::kLineTooLong);
    return false;
  }
  std::string_view text = trim(line);
  while (!text.empty() && text.front() == '@') text = trim(text.substr(1));
  if (text.empty() || label_of(text)) return true;
  CommandName command = command_of(text);
  try {
    if (is_drive_text(command.name) && trim(parse_redirections(command.tail).command).empty()) {
      return change_drive(command.name[0]);
    }
    const Internal* internal = find_internal(command.name, command.tail);
    if (internal && (internal->flags & kRawTail)) {
      Output out{console_, nullptr};
      return (this->*internal->handler)(command.tail, out);
    }
    const Redirections redirections = parse_redirections(command.tail);
    std::unique_ptr<OutputFile> file;
    if (!redirections.output.empty()) {
      file = redirections.append ? dos_.open_append(redirections.output) : dos_.open_write(redirections.output);
    }
    const bool ran = internal ? run_internal(*internal, redirections.command, file.get())
                              : start_program(command.name, redirections.command, call, redirections.input,
                                              file.get());
    if (file) file->close();
    return ran;
  } catch (const DosError& error) {
    console_.write(std::string(is_drive_failure(error, dos_.drives()) ? msg::kInvalidDrive
                                                                       : error_message(error.number())) +
                   std::string(kLineEnd));
    return false;
  }
}

bool Interpreter::execute_nested(std::string_view line, bool call) {
  if (nesting_ >= kDeepestNesting) {
    say(msg::kCommandsTooDeep);
    return false;
  }
  const Level level(nesting_);
  return execute(line, call);
}

CommandName Interpreter::command_of(std::string_view text) const {
  return split_command(text, [this](std::string_view path) { return dos_.is_directory(path); });
}

bool Interpreter::run_internal(const Internal& internal, std::string_view tail, OutputFile* file) {
  Output out{console_, file};
  return (this->*internal.handler)(tail, out);
}

bool Interpreter::change_drive(char letter) {
  try {
    dos_.change_drive(letter);
    return true;
  } catch (const DosError&) {
    say(msg::kInvalidDrive);
    return false;
  }
}

void Interpreter::say(std::string_view message) { console_.write(std::string(message) + std::string(kLineEnd)); }

bool Interpreter::start_program(std::string_view name, std::string_view tail, bool call, const std::string& input,
                                OutputFile* output) {
  const auto program = find_program(dos_, name);
  if (!program) {
    say(msg::kBadCommand);
    return false;
  }
  if (program->batch) return run_batch(program->dos_path, name, tail, call);
  std::unique_ptr<InputFile> input_file;
  if (!input.empty()) input_file = dos_.open_read(input);
  const ProgramStreams streams{input_file ? input_file->descriptor() : -1, output ? output->descriptor() : -1};
  const auto status = run_program(dos_, console_, program->host_path, split_words(tail), streams);
  if (!status) {
    say(msg::kBadCommand);
    return false;
  }
  last_status_ = *status;
  return true;
}

bool Interpreter::run_batch(const std::string& dos_path, std::string_view name, std::string_view tail, bool call) {
  auto frame = std::make_unique<Frame>();
  frame->file = std::make_unique<BatchFile>(dos_, dos_path);
  frame->parameters[0] = std::string(name);
  const std::vector<std::string> words = split_words(tail, true);
  for (std::size_t i = 0; i < words.size() && i + 1 < frame->parameters.size(); ++i) {
    frame->parameters[i + 1] = words[i];
  }
  if (!frames_.empty() && !call) {
    // Without CALL the new batch file takes the place of the running one.
    frames_.back() = std::move(frame);
    return true;
  }
  if (frames_.size() >= kDeepestCall) {
    say(msg::kCallsTooDeep);
    stopping_batch_files_ = true;
    return false;
  }
  const bool outermost = frames_.empty();
  const bool echo_before = echo_;
  if (outermost) stopping_batch_files_ = false;
  frames_.push_back(std::move(frame));
  // The batch file's lines nest from their own start; the line that called
  // it goes on at its own level afterwards.
  struct Pop {
    std::vector<std::unique_ptr<Frame>>& frames;
    std::size_t& nesting;
    std::size_t outer_nesting;
    ~Pop() {
      frames.pop_back();
      nesting = outer_nesting;
    }
  } pop{frames_, nesting_, std::exchange(nesting_, 0)};
  const bool ok = run_frames(frames_.size());
  if (outermost) echo_ = echo_before;
  return ok;
}

bool Interpreter::run_frames(std::size_t depth) {
  while (!exit_requested_ && !stopping_batch_files_) {
    process::throw_if_terminated();
    if (process::take_interrupt_key()) {
      // Ctrl-C ends every running batch file, as the answer Y to DOS's
      // "Terminate batch job (Y/N)?" does.
      stopping_batch_files_ = true;
      break;
    }
    // The frame is looked up anew each time: a chained batch file replaces it.
    const auto line = frames_[depth - 1]->file->next_line();
    if (!line) return true;
    const auto expanded =
        line->size() > kLongestLine ? std::nullopt : expand_parameters(*line, frames_[depth - 1]->parameters);
    if (!expanded) {
      say(msg::kLineTooLong);
      continue;
    }
    const std::string_view text = trim(*expanded);
    if (text.empty() || label_of(text)) continue;
    if (echo_ && text.front() != '@') show_line(text);
    execute(text);
    if (frames_[depth - 1]->failed) return false;
  }
  return !stopping_batch_files_;
}

void Interpreter::show_line(std::string_view line) { console_.write(prompt() + std::string(line) + std::string(kLineEnd)); }

std::string Interpreter::prompt() const { return dos_.current_directory() + ">"; }

void Interpreter::run_prompt(std::istream& input, bool show_prompt) {
  bool after_command = false;
  while (!exit_requested_) {
    // ECHO OFF hides the prompt, as on DOS.
    const bool prompting = show_prompt && echo_;
    if (prompting) console_.write((after_command ? std::string(kLineEnd) : std::string()) + prompt());
    std::string line;
    process::take_interrupt_key();  // one pressed while a program ran is that program's
    if (!read_bounded_line(input, line)) {
      if (process::take_interrupt_key()) {
        // Ctrl-C: the line typed so far is cancelled and a new prompt follows.
        input.clear();
        if (&input == &std::cin) std::clearerr(stdin);
        console_.write(kLineEnd);
        after_command = false;
        continue;
      }
      if (prompting) console_.write(kLineEnd);
      process::throw_if_terminated();
      return;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string cp437 = text::utf8_to_cp437_lenient(line);
    if (input_echo_ && prompting) console_.write(cp437 + std::string(kLineEnd));
    after_command = !trim(cp437).empty();
    execute(cp437);
  }
}

bool Interpreter::cmd_cd(std::string_view tail, Output& out) {
  const std::string target = without_quotes(trim(tail));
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
    say(is_drive_failure(error, dos_.drives()) ? msg::kInvalidDrive : msg::kInvalidDirectory);
    return false;
  }
}

bool Interpreter::cmd_del(std::string_view tail, Output&) {
  std::string_view rest = tail;
  const std::string target = take_word(rest);
  if (target.empty()) {
    say(msg::kParameterMissing);
    return false;
  }
  if (!dos_.exists(target)) {
    const char drive = drive_named(target);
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

bool Interpreter::cmd_echo(std::string_view tail, Output& out) {
  if (tail.empty()) {
    out.line(echo_ ? msg::kEchoOn : msg::kEchoOff);
    return true;
  }
  // The character after ECHO only separates; a blank one may lead to a state.
  const bool blank = tail.front() == ' ' || tail.front() == '\t';
  const std::string_view text = tail.substr(1);
  const std::string word = text::ascii_upper(trim(text));
  if (blank && word.empty()) {
    out.line(echo_ ? msg::kEchoOn : msg::kEchoOff);
  } else if (blank && (word == "ON" || word == "OFF")) {
    echo_ = word == "ON";
  } else {
    out.line(text);
  }
  return true;
}

// PATH alone shows the search path; PATH dirs sets it; PATH ; empties it.
bool Interpreter::cmd_path(std::string_view tail, Output& out) {
  const std::string_view dirs = trim(tail);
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
    process::throw_if_terminated();
    out.write(std::string_view(chunk.data(), got));
  }
  return true;
}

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
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(dos_.host_path(target), failure)) {
    const auto name = text::utf8_to_cp437(entry.path().filename().string());
    if (!name) continue;  // a name that DOS cannot show
    std::error_code ignored;
    const bool directory = entry.is_directory(ignored);
    entries.emplace_back(*name, directory ? "<DIR>" : text::right_aligned(std::to_string(entry.file_size(ignored)), 10));
  }
  std::sort(entries.begin(), entries.end());
  out.line(" Directory of " + dos_.full_path(target));
  out.line("");
  std::size_t files = 0;
  for (const auto& [name, size] : entries) {
    out.line(text::padded(name, 13) + size);
    if (size != "<DIR>") ++files;
  }
  out.line(text::right_aligned(std::to_string(files), 9) + " file(s)");
  return true;
}

bool Interpreter::cmd_rem(std::string_view, Output&) { return true; }

bool Interpreter::cmd_goto(std::string_view tail, Output&) {
  if (frames_.empty()) return true;  // outside a batch file GOTO does nothing
  std::string_view rest = tail;
  std::string label = take_word(rest);
  if (label.starts_with(':')) label.erase(0, 1);
  if (!label.empty() && frames_.back()->file->go_to(label)) return true;
  say(msg::kLabelNotFound);
  frames_.back()->failed = true;
  return false;
}

bool Interpreter::cmd_call(std::string_view tail, Output&) { return execute_nested(tail, true); }

bool Interpreter::cmd_exit(std::string_view, Output&) {
  exit_requested_ = true;
  return true;
}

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
    if (error != std::errc() || end != number.data() + number.size()) {
      say(msg::kSyntaxError);
      return false;
    }
    holds = last_status_ >= level;
  } else if (const auto comparison = take_comparison(before_word)) {
    holds = comparison->left == comparison->right;
    rest = before_word;
  } else {
    say(msg::kSyntaxError);
    return false;
  }
  if (trim(rest).empty()) {
    say(msg::kSyntaxError);
    return false;
  }
  return holds == negate ? true : execute_nested(rest, false);
}

}  // namespace pk::dos
