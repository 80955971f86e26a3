#include "shell/run_locks.h"

#include <string>

namespace pk::shell {

namespace {

// The bytes of the lock file that the two locks take.
constexpr off_t kUpdateByte = 0;
constexpr off_t kScratchByte = 1;

}  // namespace

std::unique_ptr<dos::FileLock> try_take_update_lock(const dos::Dos& dos, const gobat::StartDirectory& dir) {
  return dos::FileLock::try_take(dos, dir.lock_file(), kUpdateByte);
}

std::unique_ptr<dos::FileLock> take_scratch_lock(const dos::Dos& dos, const gobat::StartDirectory& dir) {
  const std::string lock_file = dir.lock_file();
  if (!dos.file_exists(dir.settings()) && !dos.exists(lock_file)) return nullptr;
  return dos::FileLock::take(dos, lock_file, kScratchByte);
}

std::unique_ptr<dos::FileLock> take_scratch_lock_beside(const dos::Dos& dos, std::string_view scratch_file) {
  const std::string path = dos.full_path(scratch_file);
  // "C:\WORK\--------.---" is in C:\WORK, "C:\--------.---" in C:\.
  return take_scratch_lock(dos, gobat::StartDirectory(path.substr(0, path.rfind('\\') + 1)));
}

}  // namespace pk::shell
