/*
 * Spreads tasks over threads: a failure is kept in its task's own slot, so no two threads write
 * the same one, and is rethrown only after the joins.
 */
#include "process/side_by_side.h"

#include <sched.h>

#include <exception>

#include "process/signals.h"

namespace pk::process {

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

void run_side_by_side(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::exception_ptr> failed(tasks.size());
  const auto run = [&](std::size_t k) {
    try {
      tasks[k]();
    } catch (...) {
      failed[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(tasks.size());
  {
    // A thread inherits the signal mask of the one that starts it, so the block need only last
    // while the threads start.
    const TerminationSignalsBlocked blocked;
    for (std::size_t k = 1; k < tasks.size(); ++k) threads.emplace_back(run, k);
  }
  if (!tasks.empty()) run(0);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failed)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace pk::process
