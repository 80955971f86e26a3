#pragma once
// A small file system (tmpfs) for one test, mounted on a fresh temporary
// directory or on a directory given, and unmounted at the end. Mounting
// needs privileges: where it is not allowed, mounted() is false, error()
// says why, and the test skips.

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace pk::test {

class TinyDisk {
 public:
  // options as mount(8) takes them for a tmpfs, such as "size=64k".
  explicit TinyDisk(const std::string& options = "size=64k");
  TinyDisk(const std::filesystem::path& where, const std::string& options);
  ~TinyDisk();
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return where_; }

  // Writes the file FILLER until the disk takes no more, to the last byte.
  void fill() const;

 private:
  void mount(const std::string& options);

  std::optional<TempDir> own_;
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace pk::test
