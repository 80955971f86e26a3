#pragma once
// The command interpreter: internal commands, redirections, programs,
// batch files, and the interactive prompt. No host shell reads a line.
// Its members live by concern: interpreter.cpp (running a line, dispatch,
// programs), internal_commands.cpp, batch_runs.cpp and prompt.cpp.

#include <array>
#include <chrono>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interpreter/line_parsing.h"
#include "dos/console.h"
#include "dos/dos.h"
#include "gobat/label_index.h"

namespace pk::dos {

class BatchFile;

class Interpreter {
 public:
  // Bounds that keep a runaway batch file small (the longest line is
  // kLongestLine): batch files open through CALL at once, and commands that
  // IF and CALL nest within one line.
  static constexpr std::size_t kDeepestCall = 64;
  static constexpr std::size_t kDeepestNesting = 64;
  // IF and CALL levels of every line running at once, through all the
  // batch files that CALL opened: the stack they take stays small.
  static constexpr std::size_t kDeepestNestingInAll = 256;

  Interpreter(Dos& dos, Console& console);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs one command line and waits for it to end. False when it could not
  // run: a bad command or file name, an invalid drive, a missing label.
  bool run_line(std::string_view line);

  // The interactive prompt (C:\WORK>): reads lines from input, runs them,
  // returns at EXIT or at the end of the input. Input is UTF-8 host text.
  // The prompt is printed before every line when show_prompt is set.
  void run_prompt(std::istream& input, bool show_prompt = true);

  // The files that redirections name in the lines given to run_line and
  // read at the prompt (a batch file's lines name the user's files, always):
  // the user's, as DOS has them, or the program's own scratch files.
  void set_redirection_use(FileUse use) { redirection_use_ = use; }
  // A program that the lines start with its output redirected to a file is
  // given up on (ProgramStalled) when that file does not grow for the limit;
  // zero watches nothing.
  void set_stall_limit(std::chrono::milliseconds limit) { stall_limit_ = limit; }
  // GOTO searches every batch file through its label index, opened so; with
  // none handed over it searches the file itself.
  void set_index_opener(gobat::IndexOpener open_index) { open_index_ = std::move(open_index); }
  // Shows each line read at the prompt after it, for input that is no
  // terminal (a terminal echoes what is typed itself).
  void set_input_echo(bool on) { input_echo_ = on; }
  // True once EXIT has run.
  bool exit_requested() const { return exit_requested_; }

 private:
  // Where a command's output goes: the console, or a redirection file.
  struct Output {
    Console& console;
    OutputFile* file;
    void write(std::string_view cp437);
    void line(std::string_view cp437);
  };
  // A batch file that runs, with its parameters %0-%9.
  struct BatchRun {
    std::unique_ptr<BatchFile> file;
    std::array<std::string, 10> parameters;
    bool failed = false;
  };
  using Handler = bool (Interpreter::*)(std::string_view tail, Output& out);
  struct Internal {
    std::string_view name;
    Handler handler;
    unsigned flags;
  };
  static const std::vector<Internal>& internals();
  static const Internal* find_internal(std::string_view name, std::string& tail);

  // One command line; call is set for the target of CALL.
  bool execute(std::string_view line, bool call = false);
  // The command that an IF or a CALL runs, one nesting level deeper.
  bool execute_nested(std::string_view line, bool call);
  // The name ends at a slash unless the name so far is a directory's path.
  CommandName command_of(std::string_view text) const;
  bool run_internal(const Internal& internal, std::string_view tail, OutputFile* file);
  bool change_drive(char letter);
  bool start_program(std::string_view name, std::string_view tail, bool call, const std::string& input,
                     OutputFile* output);
  bool run_batch(const std::string& dos_path, std::string_view name, std::string_view tail, bool call);
  bool run_batch_lines(std::size_t depth);
  void show_line(std::string_view line);
  // A DOS message on the console, with its line end.
  void say(std::string_view message);
  std::string prompt() const;

  bool cmd_cd(std::string_view tail, Output& out);
  bool cmd_del(std::string_view tail, Output& out);
  bool cmd_echo(std::string_view tail, Output& out);
  bool cmd_cls(std::string_view tail, Output& out);
  bool cmd_type(std::string_view tail, Output& out);
  bool cmd_dir(std::string_view tail, Output& out);
  bool cmd_rem(std::string_view tail, Output& out);
  bool cmd_goto(std::string_view tail, Output& out);
  bool cmd_call(std::string_view tail, Output& out);
  bool cmd_exit(std::string_view tail, Output& out);
  bool cmd_if(std::string_view tail, Output& out);
  bool cmd_path(std::string_view tail, Output& out);

  Dos& dos_;
  Console& console_;
  FileUse redirection_use_ = FileUse::Shared;
  std::chrono::milliseconds stall_limit_{0};
  gobat::IndexOpener open_index_;
  bool echo_ = true;
  bool input_echo_ = false;
  bool exit_requested_ = false;
  int last_status_ = 0;
  std::vector<std::unique_ptr<BatchRun>> batch_runs_;
  // Levels of IF and CALL within the line being run, and within all the
  // lines running at once.
  std::size_t nesting_ = 0;
  std::size_t nesting_in_all_ = 0;
  // Set by Ctrl-C and by too deep a CALL: every running batch file ends.
  bool stopping_batch_files_ = false;
};

}  // namespace pk::dos
