// Dos::list_directory: a DOS directory's entries, read from its host
// directory.

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "dos/dos.h"
#include "text/cp437.h"

namespace pk::dos {

std::vector<Dos::DirectoryEntry> Dos::list_directory(std::string_view dos_path) const {
  std::vector<DirectoryEntry> entries;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(resolve(dos_path).host, failure)) {
    auto name = text::utf8_to_cp437(entry.path().filename().string());
    if (!name) continue;
    std::error_code ignored;
    const bool directory = entry.is_directory(ignored);
    // A size that cannot be had (a dangling symbolic link) shows as 0, not as -1 read unsigned.
    std::error_code no_size;
    const std::uintmax_t size = directory ? 0 : entry.file_size(no_size);
    entries.push_back({std::move(*name), directory, no_size ? 0 : size});
  }
  return entries;
}

}  // namespace pk::dos
