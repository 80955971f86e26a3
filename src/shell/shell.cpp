#include "shell/shell.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "dos/error.h"
#include "process/signals.h"

#include "dos/field_reader.h"
#include "gobat/label_index.h"
#include "shell/run_locks.h"
#include "shell/typed_ahead.h"

namespace pk::shell {

void ScreenConsole::write(std::string_view cp437) {
  for (char c : cp437) {
    switch (c) {
      case '\n':
        screen_.line_break();
        break;
      case '\r':
        screen_.move_cursor(screen_.cursor_row(), 1);
        break;
      case '\a':
        screen_.ring_bell();
        break;
      default:
        screen_.write_text(std::string_view(&c, 1));
    }
  }
}

void ScreenConsole::clear() { screen_.clear_screen(); }

Shell::Shell(dos::Dos& dos, screen::Screen& screen)
    : dos_(dos), screen_(screen), screen_console_(screen), prompt_input_(&std::cin),
      prompt_console_(&terminal_console_) {}

void Shell::run_command(std::string_view line) {
  if (line.empty()) {
    screen_.suspend();
    struct Resume {
      screen::Screen& screen;
      ~Resume() { screen.resume(); }
    } resume{screen_};
    const process::InterruptKeyCancels interrupt_key;
    TypedAheadInput typed(typed_lines(screen_.take_type_ahead()), *prompt_input_, *prompt_console_);
    std::istream input(&typed);
    dos::Interpreter prompt(dos_, *prompt_console_);
    prompt.set_index_opener(&gobat::open_go_bat_index);
    prompt.run_prompt(input);
    prompt_input_->clear();
    return;
  }
  run_program_line(line, std::chrono::milliseconds(0));
}

void Shell::run_scanner(std::string_view line) { run_program_line(line, limits_.stall); }

void Shell::run_program_line(std::string_view line, std::chrono::milliseconds stall_limit) {
  // What the screen shows stays in view while a program runs. The files
  // that the program's own lines redirect to are its scratch files.
  screen_.present();
  dos::Interpreter interpreter(dos_, screen_console_);
  interpreter.set_redirection_use(dos::FileUse::Scratch);
  interpreter.set_stall_limit(stall_limit);
  interpreter.set_index_opener(&gobat::open_go_bat_index);
  interpreter.run_line(line);
}

AnswerLimits answer_limits_from_environment() {
  AnswerLimits limits;
  const char* text = std::getenv("PATHKITE_STALL");
  if (!text || *text < '1' || *text > '9') return limits;
  char* end = nullptr;
  errno = 0;
  const long seconds = std::strtol(text, &end, 10);
  if (errno == 0 && *end == '\0' && seconds <= 86400) limits.stall = std::chrono::seconds(seconds);
  return limits;
}

namespace {

// Removes the probe file however the probe ends, so none is left behind.
class ProbeFileGuard {
 public:
  ProbeFileGuard(dos::Dos& dos, std::string_view name) : dos_(dos), name_(name) {}
  ~ProbeFileGuard() {
    try {
      if (dos_.exists(name_)) dos_.remove_file(name_);
    } catch (const dos::DosError&) {
    }
  }
  ProbeFileGuard(const ProbeFileGuard&) = delete;
  ProbeFileGuard& operator=(const ProbeFileGuard&) = delete;

 private:
  dos::Dos& dos_;
  std::string name_;
};

std::string trim_blanks(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string Shell::probe_exists(std::string_view line, std::string_view probe_file) {
  // Another run in the directory names its probe file alike: the file is
  // this run's alone from its making to its removal by the guard.
  const auto scratch_lock = take_scratch_lock_beside(dos_, probe_file);
  // A probe file left from an earlier run would make a missing target look
  // present, so it goes first.
  if (dos_.exists(probe_file)) dos_.remove_file(probe_file);
  ProbeFileGuard guard(dos_, probe_file);
  run_command(line);
  {
    auto out = dos_.open_append(probe_file, dos::FileUse::Scratch);
    out->write_line("N");
    out->close();
  }
  std::string field;
  {
    auto in = dos_.open_read(probe_file, dos::FileUse::Scratch);
    dos::FieldReader reader(*in);
    reader.read_field(field);
  }
  dos_.remove_file(probe_file);
  return trim_blanks(field);
}

std::optional<std::string> Shell::probe_exists_in_time(std::string_view line, std::string_view probe_file,
                                                       std::string_view target) {
  const bool answered = answers_in_time([&] {
    try {
      dos_.file_exists(target);
    } catch (const dos::DosError&) {
      // The probe line meets it and finds nothing.
    }
  });
  if (!answered) return std::nullopt;
  return probe_exists(line, probe_file);
}

bool Shell::answers_in_time(const std::function<void()>& check) const {
  return process::run_bounded(limits_.probe, [&] {
           check();
           return std::string();
         }).has_value();
}

}  // namespace pk::shell
