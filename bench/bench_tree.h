#pragma once
// The directory trees that the benchmarks walk: leaves of mixed-case names,
// made in an order that is not the sorted one, under tops and middles of a
// hundred each, with an empty file in every fourth leaf; or a hundred wide
// directories of empty ones.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace pk::bench {

inline constexpr long kLeavesPerMiddle = 100;
inline constexpr long kMiddlesPerTop = 100;

// About `directories` directories below root.
inline void make_tree(const std::filesystem::path& root, long directories) {
  for (long i = 0; i < directories; ++i) {
    const long leaf = (i * 37) % kLeavesPerMiddle;
    const long middle = (i / kLeavesPerMiddle) % kMiddlesPerTop;
    const long top = i / (kLeavesPerMiddle * kMiddlesPerTop);
    char name[64];
    std::snprintf(name, sizeof name, "Top%03ld/mid%03ld/%s%03ld", top, middle,
                  leaf % 2 ? "leaf" : "LEAF", leaf);
    const std::filesystem::path dir = root / name;
    std::filesystem::create_directories(dir);
    if (i % 4 == 0) std::ofstream(dir / "file.txt").put('x');
  }
}

// About `directories` directories below root, in a hundred wide ones: each
// holds an even share of empty subdirectories (9,999 of them for a
// million), the shape of a tree of many projects or mail folders.
inline void make_wide_tree(const std::filesystem::path& root, long directories) {
  constexpr long kAreas = 100;
  const long per_area = std::max(1L, directories / kAreas - 1);
  for (long a = 0; a < kAreas; ++a) {
    const std::filesystem::path area = root / ("AREA" + std::to_string(a));
    std::filesystem::create_directories(area);
    for (long p = 0; p < per_area; ++p) std::filesystem::create_directory(area / ("PROJECT" + std::to_string(p)));
  }
}

}  // namespace pk::bench
