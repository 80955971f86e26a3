#include "dos/error.h"

#include <cerrno>
#include <utility>

namespace pk::dos {

std::string error_message(int number) {
  switch (number) {
    case err::kOutOfData: return "Out of DATA";
    case err::kIllegalFunctionCall: return "Illegal function call";
    case err::kOutOfMemory: return "Out of memory";
    case err::kDeviceTimeout: return "Device timeout";
    case err::kFileNotFound: return "File not found";
    case err::kDeviceIoError: return "Device I/O error";
    case err::kDiskFull: return "Disk full";
    case err::kInputPastEnd: return "Input past end of file";
    case err::kBadFileName: return "Bad file name";
    case err::kTooManyFiles: return "Too many files";
    case err::kDeviceUnavailable: return "Device unavailable";
    case err::kPermissionDenied: return "Permission denied";
    case err::kDiskNotReady: return "Disk not ready";
    case err::kDiskMediaError: return "Disk-media error";
    case err::kPathFileAccessError: return "Path/File access error";
    case err::kPathNotFound: return "Path not found";
    default: return "Unprintable error " + std::to_string(number);
  }
}

int error_from_errno(int host_errno, Access access) {
  switch (host_errno) {
    case ENOSPC:
    case EDQUOT: return err::kDiskFull;
    case ENOENT: return access == Access::Read ? err::kFileNotFound : err::kPathNotFound;
    case ENOTDIR: return err::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return err::kPermissionDenied;
    case EMFILE:
    case ENFILE: return err::kTooManyFiles;
    case EIO: return err::kDeviceIoError;
    case ENAMETOOLONG:
    case EINVAL: return err::kBadFileName;
    case ENOMEM: return err::kOutOfMemory;
    case ENXIO:
    case ENODEV: return err::kDeviceUnavailable;
    case EISDIR:
    case EEXIST:
    case ELOOP:
    case EBUSY:
    case ETXTBSY: return err::kPathFileAccessError;
    default: return err::kDeviceIoError;
  }
}

DosError::DosError(int number, std::string operation, std::string path)
    : std::runtime_error(error_message(number) + (operation.empty() ? "" : " " + operation) +
                         (path.empty() ? "" : " " + path)),
      number_(number),
      operation_(std::move(operation)),
      path_(std::move(path)) {}

void throw_errno(Access access, std::string operation, std::string path) {
  throw DosError(error_from_errno(errno, access), std::move(operation), std::move(path));
}

}  // namespace pk::dos
