#pragma once
// The drive table: which host directory each drive letter stands for.

#include <array>
#include <optional>
#include <vector>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pk::dos {

class DriveTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DriveTable {
 public:
  // "C=/;D=/mnt/data": letters in either case, absolute host directories.
  // Throws DriveTableError with a message that says what is wrong.
  static DriveTable parse(std::string_view dosdrives);
  // From the text of /proc/self/mountinfo: C: is "/", then the other disk
  // and network file systems in the order of their mount points, up to Z:.
  static DriveTable from_mountinfo(std::string_view mountinfo);
  // DOSDRIVES when set, else the host's mounts.
  static DriveTable from_environment();

  // The hand-over to started programs: one variable a drive, DOSDRIVE_C=/,
  // which carries every host directory whole (a ; or = in it included).
  // The variables of the table, and whether a NAME=VALUE entry is one.
  std::vector<std::string> handover_variables() const;
  static bool is_handover_variable(std::string_view entry);
  // The table handed over in the given NAME=VALUE entries; nothing when
  // none is there.
  static std::optional<DriveTable> from_handover(const std::vector<std::string_view>& environment);

  bool has(char letter) const;
  // The host directory of a drive (any case of letter); empty when absent.
  const std::string& root(char letter) const;
  void set(char letter, std::string host_dir);
  // The table in the form that parse reads.
  std::string to_dosdrives() const;
  // True when to_dosdrives carries every drive whole: no host directory holds a
  // ; (which would split it) or is relative. A table that parse read always
  // fits; one made from the host's mounts may not.
  bool fits_dosdrives() const;

  // True when both give every letter the same host directory.
  bool operator==(const DriveTable&) const = default;

 private:
  std::array<std::string, 26> roots_;
};

}  // namespace pk::dos
