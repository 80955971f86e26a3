#pragma once
// A synthetic LD listing of a given number of directory items: a heading,
// the root, then two levels of directories, and a closing count, as the
// scanner writes them (about 33 bytes an item).

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace pk::bench {

inline void make_ld_listing(const std::filesystem::path& path, long items) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    std::exit(2);
  }
  std::fputs("Directory list of drive C:\r\n\r\nC:\\ (root)\r\n", out);
  for (long i = 1; i < items; ++i) {
    if (i % 1000 == 1)
      std::fprintf(out, "C:\\PROJECTS\\AREA%04ld\r\n", i / 1000);
    else
      std::fprintf(out, "C:\\PROJECTS\\AREA%04ld\\WORK%06ld\r\n", i / 1000, i);
  }
  std::fprintf(out, "\r\n%ld directories\r\n", items);
  std::fclose(out);
}

}  // namespace pk::bench
