// The batch runs: a batch file started, chained or CALLed, and its lines
// run until it ends, jumps away, or every batch file is stopped.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/batch_file.h"
#include "interpreter/line_parsing.h"
#include "interpreter/interpreter.h"
#include "interpreter/interpreter_shared.h"
#include "process/signals.h"
#include "text/ascii.h"

namespace pk::dos {

using namespace interpreter_detail;

bool Interpreter::run_batch(const std::string& dos_path, std::string_view name, std::string_view tail, bool call) {
  auto run = std::make_unique<BatchRun>();
  run->file = std::make_unique<BatchFile>(dos_, dos_path, open_index_);
  run->parameters[0] = std::string(name);
  const std::vector<std::string> words = split_words(tail, true);
  for (std::size_t i = 0; i < words.size() && i + 1 < run->parameters.size(); ++i) {
    run->parameters[i + 1] = words[i];
  }
  if (!batch_runs_.empty() && !call) {
    // Without CALL the new batch file takes the place of the running one.
    batch_runs_.back() = std::move(run);
    return true;
  }
  if (batch_runs_.size() >= kDeepestCall) {
    say(msg::kCallsTooDeep);
    stopping_batch_files_ = true;
    return false;
  }
  const bool outermost = batch_runs_.empty();
  const bool echo_before = echo_;
  if (outermost) stopping_batch_files_ = false;
  batch_runs_.push_back(std::move(run));
  // The batch file's lines nest from their own start; the line that called
  // it goes on at its own level afterwards.
  struct Pop {
    std::vector<std::unique_ptr<BatchRun>>& runs;
    std::size_t& nesting;
    std::size_t outer_nesting;
    ~Pop() {
      runs.pop_back();
      nesting = outer_nesting;
    }
  } pop{batch_runs_, nesting_, std::exchange(nesting_, 0)};
  const bool ok = run_batch_lines(batch_runs_.size());
  if (outermost) echo_ = echo_before;
  return ok;
}

bool Interpreter::run_batch_lines(std::size_t depth) {
  while (!exit_requested_ && !stopping_batch_files_) {
    process::throw_if_terminated();
    if (process::take_interrupt_key()) {
      // Ctrl-C ends every running batch file, as the answer Y to DOS's
      // "Terminate batch job (Y/N)?" does.
      stopping_batch_files_ = true;
      break;
    }
    // The run is looked up anew each time: a chained batch file replaces it.
    const auto line = batch_runs_[depth - 1]->file->next_line();
    if (!line) return true;
    const auto expanded =
        line->size() > kLongestLine ? std::nullopt : expand_parameters(*line, batch_runs_[depth - 1]->parameters);
    if (!expanded) {
      say(msg::kLineTooLong);
      continue;
    }
    const std::string_view text = text::trim(*expanded);
    if (text.empty() || gobat::label_of(text)) continue;
    if (echo_ && text.front() != '@') show_line(text);
    execute(text);
    if (batch_runs_[depth - 1]->failed) return false;
  }
  return !stopping_batch_files_;
}

void Interpreter::show_line(std::string_view line) { console_.write(prompt() + std::string(line) + std::string(kLineEnd)); }

}  // namespace pk::dos
