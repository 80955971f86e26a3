/*
 * Settles how many threads read directories: a usable environment setting wins outright, otherwise
 * the processor count decides, raised when fstatfs reports a slow kind of file system.
 */
#include "scanners/walk_threads.h"

#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "process/side_by_side.h"

namespace pk::scan {

std::optional<unsigned> walk_threads_from(const char* value) {
  if (!value) return std::nullopt;
  const std::string_view text(value);
  unsigned n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be digits: "8x" stops the parse before the end, and "300" parses but
  // exceeds the limit.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || n == 0 ||
      n > kMostWalkThreads)
    return std::nullopt;
  return n;
}

bool answers_slowly(int dir_fd) {
  // Network file systems (NFS, SMB and CIFS, 9P, Ceph, AFS, Coda) and FUSE.
  constexpr std::array<unsigned long, 9> kSlowKinds = {0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x01021997,
                                                       0x00C36400, 0x5346414F, 0x73757245, 0x65735546};
  struct statfs info {};
  if (::fstatfs(dir_fd, &info) != 0) return false;
  // Where f_type is signed and 32 bits wide, 0xFF534D42 would widen with its sign; the mask keeps
  // it comparable.
  const auto kind = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
  return std::find(kSlowKinds.begin(), kSlowKinds.end(), kind) != kSlowKinds.end();
}

unsigned walk_threads(int root_fd) {
  if (const auto n = walk_threads_from(std::getenv(kWalkThreadsVariable))) return *n;
  const unsigned processors = std::min(process::usable_processors(), kMostWalkThreads);
  // On a slow drive 8 processors give 64 threads, while 128 stay 128.
  return answers_slowly(root_fd) ? std::max(processors, kSlowDriveThreads) : processors;
}

}  // namespace pk::scan
