#pragma once
// How many threads a scanner's walk reads directories with.

#include <optional>

namespace pk::scan {

// The environment variable that sets it, from 1 to kMostWalkThreads.
inline constexpr const char* kWalkThreadsVariable = "SCANNER_THREADS";
inline constexpr unsigned kMostWalkThreads = 256;

// The number a value of the variable sets, or nothing when it sets none
// (missing, empty, not a whole number, out of range).
std::optional<unsigned> walk_threads_from(const char* value);

// The variable's number when it sets one, otherwise as many as the
// processors this process may run on (its CPU affinity).
unsigned walk_threads();

}  // namespace pk::scan
