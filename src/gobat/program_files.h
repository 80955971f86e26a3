#pragma once
// The files that PATHKITE keeps in its start-up directory, named in one
// place, and that directory as a type that names them: GO.BAT (with the
// index that gobat/label_index keeps beside it), its drive record, the
// setup, the lock file, and the scratch files of a run.

#include <string>
#include <string_view>
#include <utility>

namespace pk::gobat {

inline constexpr std::string_view kGoBatName = "GO.BAT";
inline constexpr std::string_view kDriveRecordName = "PATHKITE.DRV";
inline constexpr std::string_view kSettingsName = "PATHKITE.SET";
inline constexpr std::string_view kLockName = "PATHKITE.LCK";
// The scanners' listing; the scanner line spells it in lower case, which the
// host keeps once every other spelling is erased.
inline constexpr std::string_view kListingName = "TEMP.FIL";
inline constexpr std::string_view kListingNameAsScanned = "temp.fil";
// The capture of CD at start, and the file that an IF EXIST probe writes.
inline constexpr std::string_view kCaptureName = "$$$$$$$$.$$$";
inline constexpr std::string_view kProbeName = "--------.---";
// The file that the generator's pre-check for the scanner writes.
inline constexpr std::string_view kScannerProbeName = "--------";

// The start-up directory as a DOS path ("C:\WORK", or "C:\" in a root), and
// the DOS paths of the program's files in it.
class StartDirectory {
 public:
  StartDirectory() = default;
  explicit StartDirectory(std::string dos_dir) : dir_(std::move(dos_dir)) {}

  const std::string& path() const { return dir_; }
  // A file of the directory: the directory, a backslash and the name.
  std::string file(std::string_view name) const;

  std::string go_bat() const { return file(kGoBatName); }
  std::string drive_record() const { return file(kDriveRecordName); }
  std::string settings() const { return file(kSettingsName); }
  std::string lock_file() const { return file(kLockName); }
  std::string listing() const { return file(kListingName); }
  std::string listing_as_scanned() const { return file(kListingNameAsScanned); }

  bool operator==(const StartDirectory&) const = default;

 private:
  std::string dir_;
};

}  // namespace pk::gobat
