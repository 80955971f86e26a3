#pragma once
// DOS error numbers, and the one exception type that carries them together
// with what was being done.

#include <stdexcept>
#include <string>
#include <string_view>

namespace pk::dos {

namespace err {
inline constexpr int kOutOfData = 4;
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kDeviceTimeout = 24;  // a drive that does not answer in time
inline constexpr int kOutOfMemory = 7;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

// The message of a DOS error number ("Disk full"); a generic text for others.
std::string error_message(int number);

// What a failing host call was doing, to pick the DOS number for its errno.
enum class Access { Read, Write, Directory, Other };
int error_from_errno(int host_errno, Access access);

class DosError : public std::runtime_error {
 public:
  // operation: what was being done ("opening", "writing", "changing to");
  // path: the DOS path it concerned (may be empty).
  DosError(int number, std::string operation, std::string path);

  int number() const { return number_; }
  const std::string& operation() const { return operation_; }
  const std::string& path() const { return path_; }

 private:
  int number_;
  std::string operation_;
  std::string path_;
};

// Throws the DosError for the current errno.
[[noreturn]] void throw_errno(Access access, std::string operation, std::string path);

}  // namespace pk::dos
