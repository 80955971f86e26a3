#pragma once
// Temporary host directories and whole host files, for the tests.

#include <filesystem>
#include <string>
#include <string_view>

namespace pk::test {

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Writes bytes to a host file (creating its directories), and reads a whole
// file back (empty when it is missing).
void write_host_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_host_file(const std::filesystem::path& path);

}  // namespace pk::test
