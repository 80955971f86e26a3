// The interpreter: one command line run, its redirections opened, and the
// command dispatched to an internal command, a program or a batch file.

#include "interpreter/interpreter.h"

#include <memory>
#include <string>

#include "interpreter/batch_file.h"
#include "interpreter/line_parsing.h"
#include "dos/error.h"
#include "interpreter/interpreter_shared.h"
#include "dos/paths.h"
#include "interpreter/host_program.h"
#include "text/ascii.h"

namespace pk::dos {

using namespace interpreter_detail;

namespace {

// Counts a level for as long as it lives.
class Level {
 public:
  // Counts up here and down in the destructor, so the count is right again however the scope is
  // left, by return or by exception. Copying is barred because a copy would count down once more
  // than was counted up. The counter must outlive the object.
  explicit Level(std::size_t& depth) : depth_(depth) { ++depth_; }
  ~Level() { --depth_; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

 private:
  std::size_t& depth_;
};

}  // namespace

// The file is borrowed, not owned; null means the console.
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

// Defined here rather than in the header, where BatchFile is only declared: destroying the batch
// runs needs its full definition.
Interpreter::~Interpreter() = default;

// Exact names go first over the whole table, and only then names that run on into their argument.
// CD.. has a dot after the two letters of CD, so its tail becomes ".." plus what followed; CDROM
// has an R there and is no match. The tail is changed only in this second case.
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

// Runs a line in a fixed order: length, leading @ signs, empty lines and labels, a change of
// drive, raw internal commands, and last the commands with redirections. The length is that of the
// line as given, blanks included, and nested commands pass through the same check.
bool Interpreter::execute(std::string_view line, bool call) {
  if (line.size() > kLongestLine) {
    say(msg::kLineTooLong);
    return false;
  }
  std::string_view text = text::trim(line);
  while (!text.empty() && text.front() == '@') text = text::trim(text.substr(1));
  if (text.empty() || gobat::label_of(text)) return true;
  CommandName command = command_of(text);
  try {
    // A drive alone, with redirections at most, changes the drive, and no file is opened for
    // those. With more text after it, C: is treated as a command name.
    if (is_drive_text(command.name) && text::trim(parse_redirections(command.tail).command).empty()) {
      return change_drive(command.name[0]);
    }
    // May move part of the name into command.tail, so it has to come before the tail is parsed for
    // redirections or handed to a handler.
    const Internal* internal = find_internal(command.name, command.tail);
    if (internal && (internal->flags & kRawTail)) {
      Output out{console_, nullptr};
      return (this->*internal->handler)(command.tail, out);
    }
    const Redirections redirections = parse_redirections(command.tail);
    std::unique_ptr<OutputFile> file;
    // The output file is opened before a program is looked up, so it has been opened even when the
    // name turns out to be a bad command.
    if (!redirections.output.empty()) {
      const FileUse use = batch_runs_.empty() ? redirection_use_ : FileUse::Shared;
      file = redirections.append ? dos_.open_append(redirections.output, use)
                                 : dos_.open_write(redirections.output, use);
    }
    const bool ran = internal ? run_internal(*internal, redirections.command, file.get())
                              : start_program(command.name, redirections.command, call, redirections.input,
                                              file.get());
    // Closed inside the try, so that a DosError thrown at the close is reported like one from the
    // command.
    if (file) file->close();
    return ran;
  } catch (const DosError& error) {
    // Goes to the console even when the command's output was redirected.
    console_.write(std::string(is_drive_failure(error, dos_.drives()) ? msg::kInvalidDrive
                                                                       : error_message(error.number())) +
                   std::string(kLineEnd));
    return false;
  }
}

// The depths are tested before they are raised, so 64 levels run within a line and the 65th is
// refused. The second count also takes in the lines of other batch files still running, where the
// first alone would let the stack grow with each CALL.
bool Interpreter::execute_nested(std::string_view line, bool call) {
  if (nesting_ >= kDeepestNesting || nesting_in_all_ >= kDeepestNestingInAll) {
    say(msg::kCommandsTooDeep);
    return false;
  }
  const Level level(nesting_);
  const Level level_in_all(nesting_in_all_);
  return execute(line, call);
}

// Lends split_command the test for directories, which it needs to tell C:/BIN/TOOL from a name
// followed by a switch.
CommandName Interpreter::command_of(std::string_view text) const {
  return split_command(text, [this](std::string_view path) { return dos_.is_directory(path); });
}

bool Interpreter::run_internal(const Internal& internal, std::string_view tail, OutputFile* file) {
  Output out{console_, file};
  return (this->*internal.handler)(tail, out);
}

// Has its own catch so that a failure here is told as an invalid drive, whatever the error's
// number.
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
  // Has to stay open until run_program returns, since the streams carry only its descriptor.
  if (!input.empty()) input_file = dos_.open_read(input);
  const int output_fd = output ? output->descriptor() : -1;
  // The redirected output is also the file watched for growth; without one the descriptor is -1
  // and nothing is watched.
  const ProgramStreams streams{input_file ? input_file->descriptor() : -1, output_fd, {output_fd, stall_limit_}};
  const auto status = run_program(dos_, console_, program->host_path, split_words(tail), streams);
  if (!status) {
    say(msg::kBadCommand);
    return false;
  }
  // A program that ran counts as success whatever its status; IF ERRORLEVEL reads the status from
  // here. A program that could not be started leaves the earlier value.
  last_status_ = *status;
  return true;
}

}  // namespace pk::dos
