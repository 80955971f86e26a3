/*
 * Mounts a tmpfs for a test, records a failure instead of throwing, and can fill the disk.
 */
#include "support/tiny_disk.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pk::test {

// own_ is declared before where_, so the directory exists when its path is read.
TinyDisk::TinyDisk(const std::string& options) : own_(std::in_place), where_(own_->path()) { mount(options); }

TinyDisk::TinyDisk(const std::filesystem::path& where, const std::string& options) : where_(where) {
  mount(options);
}

TinyDisk::~TinyDisk() {
  // Detached: a file that a test left open does not keep it mounted.
  if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
}

void TinyDisk::mount(const std::string& options) {
  if (::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0)
    mounted_ = true;
  else
    error_ = std::strerror(errno);
}

void TinyDisk::fill() const {
  std::FILE* filler = std::fopen((where_ / "FILLER").c_str(), "wb");
  if (filler == nullptr) {
    ADD_FAILURE() << "cannot make " << (where_ / "FILLER") << ": " << std::strerror(errno);
    return;
  }
  // Unbuffered, so a write that the disk refuses shows at once in the result.
  std::setvbuf(filler, nullptr, _IONBF, 0);
  const std::string chunk(512, 'F');
  while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size()) {
  }
  // The last stretch may be shorter than a 512-byte chunk; single bytes use it up.
  while (std::fputc('F', filler) != EOF) {
  }
  std::fclose(filler);
}

}  // namespace pk::test
