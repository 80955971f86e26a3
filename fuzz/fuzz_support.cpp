/*
 * Gives the fuzz targets real descriptors and directories to work on; a failed setup call goes
 * through require and aborts the run, just as a broken property does.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace pk::fuzz {

std::unique_ptr<dos::InputFile> input_file(std::string_view bytes) {
  const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  require(fd >= 0, "memfd_create");
  // A write may take only part of what is left, so it repeats; empty input skips the loop and
  // gives an empty file.
  for (std::string_view rest = bytes; !rest.empty();) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    require(put > 0, "writing the input file");
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  // The writes leave the offset at the end, where a read would find nothing.
  require(::lseek(fd, 0, SEEK_SET) == 0, "rewinding the input file");
  return std::make_unique<dos::InputFile>(fd, "C:\\FUZZ.TXT");
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pk-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so path_ is copied only afterwards.
  require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Only the entries go; the directory stays, so path() remains valid between inputs.
void ScratchDirectory::clear() const {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: does not hold: %s\n", what);
  std::abort();
}

}  // namespace pk::fuzz
