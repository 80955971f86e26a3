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

// The threads for a drive that answers slowly: a network share or a FUSE
// file system, where every read of a directory waits for another machine
// or program, and the walk gains from many reads at once far beyond the
// processors (bench/README-scanners.md: with each read 10 ms late, 64
// threads list 10,000 directories 56 times as fast as one, 16 threads 16
// times; beyond 64 a server that serves a few requests at once gains
// little more).
inline constexpr unsigned kSlowDriveThreads = 64;

// True when the file system of the directory is one that answers slowly.
bool answers_slowly(int dir_fd);

// The variable's number when it sets one; otherwise as many as the
// processors this process may run on (its CPU affinity), and at least
// kSlowDriveThreads on a drive that answers slowly (root_fd, its root).
unsigned walk_threads(int root_fd);

}  // namespace pk::scan
