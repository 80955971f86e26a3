#pragma once
// The directory where PATHKITE keeps its files, as a DOS drive of its own:
// its files are found as DOS finds names, without regard to case.

#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace pk::jump {

class Home {
 public:
  explicit Home(const std::string& host_dir);

  const dos::Dos& dos() const { return dos_; }
  // The DOS path of a file of the directory.
  std::string file(std::string_view name) const;
  // The drive table recorded beside GO.BAT, or nothing when there is no
  // record; a record that cannot be read, or is damaged, throws
  // dos::DriveTableError that names the record and why.
  std::optional<dos::DriveTable> recorded_drives() const;

 private:
  dos::Dos dos_;
};

}  // namespace pk::jump
