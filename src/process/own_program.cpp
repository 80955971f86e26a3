/*
 * Takes the running program's path from the kernel's /proc link, and tests a path for being a
 * regular file with execute permission.
 */
#include "process/own_program.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pk::process {

std::filesystem::path own_program(std::error_code& failure) {
  return std::filesystem::read_symlink("/proc/self/exe", failure);
}

bool is_program_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace pk::process
