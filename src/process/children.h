#pragma once
// Children that the program gives up on, and work bounded in time. A child
// waiting in the kernel for a drive that does not answer cannot be ended,
// not even by SIGKILL, until the drive answers: the program never waits
// for such a child. It is killed, noted, and reaped later when the kernel
// has let it go.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pk::process {

// SIGKILL to kill_target (a process id, or the negated id of a process
// group); the child pid is reaped within the grace time when it ends by
// then, and otherwise noted and reaped by a later call of reap_given_up().
void give_up_child(pid_t pid, pid_t kill_target, std::chrono::milliseconds grace);
// Reaps, without waiting, the children given up on that have ended.
void reap_given_up();

// How long a check of a drive (is it there, does a directory exist) may
// take before the drive counts as one that does not answer.
inline constexpr std::chrono::seconds kProbeLimit{3};

// Runs work in a child process of its own and gives back the text that it
// returned, or nothing when it did not end within the limit (it is then
// given up on). Work that fails in the child (it throws), or that no child
// can be started for, is run here and fails or answers as it would. The child keeps no descriptor of
// the program's open but the one it answers through, so that a child that
// stays behind holds no lock and no file of the program's. An ending
// signal during the wait gives the child up and throws Interrupted. The
// work runs after fork: in a program with threads it may only use what a
// forked child may (glibc's malloc is one).
std::optional<std::string> run_bounded(std::chrono::milliseconds limit, const std::function<std::string()>& work);

// One step of work bounded in time: its answer, and whether the steps end
// with it.
struct Step {
  std::string answer;
  bool last = false;
};

// The answers of the steps run, in order. Stalled: the step after them did
// not answer within the limit, and its child was given up on.
struct StepAnswers {
  std::vector<std::string> answers;
  bool stalled = false;
};

// Runs step(0), step(1), ... up to count steps, or up to the first that is
// last, in one child process that reports each answer as it has it: many
// quick checks cost one fork. Each step may take up to limit from the
// answer before it (from the start, for the first). Otherwise as
// run_bounded: a step that fails in the child, or that no child can be
// started for, is run here and fails or answers as it would, and the steps
// after it go on in a new child; an ending signal during the wait gives
// the child up and throws Interrupted.
StepAnswers run_bounded_steps(std::chrono::milliseconds limit, std::size_t count,
                              const std::function<Step(std::size_t)>& step);

// What a light check answered: its value, or that it did not answer within
// the limit (its child was given up on), or that no light child could be
// started (the caller checks another way).
struct LightAnswer {
  enum class Kind { Answered, Stalled, NotStarted };
  Kind kind = Kind::NotStarted;
  int value = 0;
};

// Runs check(arg) in a child that shares this process's memory, on a small
// stack of its own: no copy of the page tables, so it starts and ends at a
// fraction of a fork's cost. The check may only make system calls on
// memory that the caller prepared (no allocation, no locks, no exceptions,
// no errno that anyone reads), since it runs beside this process and may be
// cut off anywhere. The child has every signal blocked and no descriptor.
// Bounded as run_bounded is: a check that does not answer within the limit
// is given up on (its stack is left to it), and an ending signal during
// the wait gives it up and throws Interrupted.
LightAnswer run_bounded_light(std::chrono::milliseconds limit, int (*check)(const void*), const void* arg);

}  // namespace pk::process
