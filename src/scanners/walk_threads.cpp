#include "scanners/walk_threads.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace pk::scan {

namespace {

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace

std::optional<unsigned> walk_threads_from(const char* value) {
  if (!value) return std::nullopt;
  const std::string_view text(value);
  unsigned n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || n == 0 ||
      n > kMostWalkThreads)
    return std::nullopt;
  return n;
}

unsigned walk_threads() {
  if (const auto n = walk_threads_from(std::getenv(kWalkThreadsVariable))) return *n;
  return std::min(usable_processors(), kMostWalkThreads);
}

}  // namespace pk::scan
