#pragma once
// Work cut into parts that run at once, each in a thread of its own, and
// work left to a thread of its own.

#include <functional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "process/signals.h"

namespace pk::process {

// The processors this process may run on (its CPU affinity), at least 1.
unsigned usable_processors();

// Runs every task, the first on the calling thread and each other in a
// thread of its own with the ending signals blocked (the calling thread
// sees them), and returns when all have ended; then rethrows what the
// first task to fail threw, in the order given.
void run_side_by_side(const std::vector<std::function<void()>>& tasks);

// Work that nothing waits for (letting go of what took long to free), in
// a thread of its own with the ending signals blocked; at once, on this
// thread, when no thread can start.
template <typename Work>
void in_background(Work work) {
  try {
    const TerminationSignalsBlocked blocked;
    std::thread(std::move(work)).detach();
  } catch (const std::system_error&) {
    work();
  }
}

}  // namespace pk::process
