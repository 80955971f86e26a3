#include "shell/run_locks.h"

#include <string>

#include "shell/command_lines.h"

namespace pk::shell {

namespace {

constexpr std::string_view kLockFile = "PATHKITE.LCK";
constexpr std::string_view kSettingsFile = "PATHKITE.SET";

// The bytes of the lock file that the two locks take.
constexpr off_t kUpdateByte = 0;
constexpr off_t kScratchByte = 1;

}  // namespace

std::unique_ptr<dos::FileLock> try_take_update_lock(const dos::Dos& dos, std::string_view dir) {
  return dos::FileLock::try_take(dos, full_name(dir, kLockFile), kUpdateByte);
}

std::unique_ptr<dos::FileLock> take_scratch_lock(const dos::Dos& dos, std::string_view dir) {
  const std::string lock_file = full_name(dir, kLockFile);
  if (!dos.file_exists(full_name(dir, kSettingsFile)) && !dos.exists(lock_file)) return nullptr;
  return dos::FileLock::take(dos, lock_file, kScratchByte);
}

std::unique_ptr<dos::FileLock> take_scratch_lock_beside(const dos::Dos& dos, std::string_view scratch_file) {
  const std::string path = dos.full_path(scratch_file);
  // "C:\WORK\--------.---" is in C:\WORK, "C:\--------.---" in C:\.
  return take_scratch_lock(dos, path.substr(0, path.rfind('\\') + 1));
}

}  // namespace pk::shell
