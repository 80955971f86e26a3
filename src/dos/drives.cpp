/*
 * Builds and stores the table that maps DOS drive letters to host directories, which Dos in this
 * document looks up for path handling. A table comes from a DOSDRIVES-style list, from the text of
 * mountinfo, or from one variable per drive in an environment. The three builders fill it through
 * set(), which refuses a non-letter and trims trailing slashes. An empty root is the one mark of
 * an absent drive. The table goes back out as a single list or as one variable per drive, and only
 * the second form can carry a directory with a semicolon in its name.
 */
#include "dos/drives.h"
#include "text/ascii.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace pk::dos {

namespace {

// Disk and network file systems: each mount of one is a drive.
const std::set<std::string, std::less<>> kDriveFileSystems = {
    "ext2", "ext3", "ext4", "xfs",  "btrfs", "vfat", "msdos", "exfat", "ntfs", "ntfs3",
    "fuseblk", "nfs", "nfs4", "cifs", "smb3", "zfs", "f2fs", "jfs", "reiserfs", "hfsplus",
    "iso9660", "udf", "overlay", "9p", "virtiofs"};

constexpr char kFirstLetter = 'A';

// Either case gives the same slot: 'c' and 'C' are both 2. Meaningful for a letter alone, so
// callers test is_letter first.
std::size_t index_of(char letter) {
  return static_cast<std::size_t>(text::ascii_upper(letter) - kFirstLetter);
}

// The cast matters: isalpha is undefined for a negative char.
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) && c < 0x7F; }

// "/mnt/data/" as "/mnt/data"; the root stays "/".
std::string without_trailing_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Empty parts are kept: "C=/;" gives "C=/" and "", and an empty text gives one empty part. The
// parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

// mountinfo writes blanks, tabs, newlines and backslashes as octal escapes.
std::string unescape_mount_point(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // "\040" is 0*64 + 4*8 + 0 = 32, a blank. A backslash without three octal digits after it is
    // copied as it stands.
    const bool escape = field[i] == '\\' && i + 3 < field.size() && is_octal_digit(field[i + 1]) &&
                        is_octal_digit(field[i + 2]) && is_octal_digit(field[i + 3]);
    if (escape) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

struct Mount {
  std::string point;
  std::string type;
};

constexpr std::string_view kHandoverPrefix = "DOSDRIVE_";

// One line of mountinfo: "36 35 98:0 / /mnt/x rw - ext4 /dev/sda1 rw".
std::optional<Mount> parse_mount_line(std::string_view line) {
  std::istringstream words{std::string(line)};
  std::vector<std::string> fields;
  for (std::string word; words >> word;) fields.push_back(word);
  const auto dash = std::find(fields.begin(), fields.end(), "-");
  // The number of fields before the "-" varies, so the type is found from the dash, while the
  // mount point is the fifth field.
  if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end()) return std::nullopt;
  return Mount{unescape_mount_point(fields[4]), *(dash + 1)};
}

bool is_directory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(path, ignored);
}

}  // namespace

// Stricter than from_handover: a malformed entry or a repeated letter throws instead of being
// passed over. Empty entries are skipped, so a trailing semicolon does no harm.
DriveTable DriveTable::parse(std::string_view dosdrives) {
  DriveTable table;
  bool any = false;
  for (std::string_view entry : split(dosdrives, ';')) {
    if (entry.empty()) continue;
    const std::string shown(entry);
    if (entry.size() < 3 || !is_letter(entry[0]) || entry[1] != '=') {
      throw DriveTableError("drive entry \"" + shown + "\" is not LETTER=DIRECTORY");
    }
    if (entry[2] != '/') {
      throw DriveTableError("drive entry \"" + shown + "\": the directory must be absolute");
    }
    if (table.has(entry[0])) {
      throw DriveTableError("drive " + std::string(1, text::ascii_upper(entry[0])) +
                            ": is given twice");
    }
    table.set(entry[0], std::string(entry.substr(2)));
    any = true;
  }
  if (!any) throw DriveTableError("no drive is given (expected e.g. C=/;D=/mnt/data)");
  return table;
}

DriveTable DriveTable::from_mountinfo(std::string_view mountinfo) {
  // The set drops repeated mount points and sorts the rest, so letters follow path order, not
  // mount order: /mnt/a and /srv become D and E.
  std::set<std::string> points;
  for (std::string_view line : split(mountinfo, '\n')) {
    const auto mount = parse_mount_line(line);
    if (!mount || !kDriveFileSystems.count(mount->type) || mount->point == "/") continue;
    // A mount point outside this process's root shows as no absolute path:
    // nothing here can reach it.
    if (mount->point.empty() || mount->point.front() != '/') continue;
    if (!is_directory(mount->point)) continue;  // a file bound over a file
    points.insert(mount->point);
  }
  DriveTable table;
  table.set('C', "/");
  char letter = 'D';
  for (const std::string& point : points) {
    // Mount points beyond the 23 letters D to Z get no drive.
    if (letter > 'Z') break;
    table.set(letter++, point);
  }
  return table;
}

// DOSDRIVES wins whenever it is set, and an empty one throws in parse. If mountinfo can't be read,
// the text is empty and the table holds just C=/.
DriveTable DriveTable::from_environment() {
  if (const char* dosdrives = std::getenv("DOSDRIVES")) return parse(dosdrives);
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  text << in.rdbuf();
  return from_mountinfo(text.str());
}

bool DriveTable::has(char letter) const { return is_letter(letter) && !roots_[index_of(letter)].empty(); }

const std::string& DriveTable::root(char letter) const {
  // Static, so that the reference returned for a non-letter stays valid.
  static const std::string kNone;
  return is_letter(letter) ? roots_[index_of(letter)] : kNone;
}

void DriveTable::set(char letter, std::string host_dir) {
  if (!is_letter(letter)) throw DriveTableError("\"" + std::string(1, letter) + "\" is not a drive letter");
  // Trimming lets name_host_path match a root as a prefix followed by '/'. An empty directory
  // leaves the letter without a drive.
  roots_[index_of(letter)] = without_trailing_slashes(std::move(host_dir));
}

std::vector<std::string> DriveTable::handover_variables() const {
  std::vector<std::string> variables;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i].empty()) continue;
    variables.push_back(std::string(kHandoverPrefix) + static_cast<char>(kFirstLetter + i) + "=" + roots_[i]);
  }
  return variables;
}

// Uppercase letters only. "DOSDRIVE_C=" counts even with no value, so program_environment drops it
// too.
bool DriveTable::is_handover_variable(std::string_view entry) {
  return entry.size() >= kHandoverPrefix.size() + 2 && entry.starts_with(kHandoverPrefix) &&
         entry[kHandoverPrefix.size()] >= 'A' && entry[kHandoverPrefix.size()] <= 'Z' &&
         entry[kHandoverPrefix.size() + 1] == '=';
}

std::optional<DriveTable> DriveTable::from_handover(const std::vector<std::string_view>& environment) {
  DriveTable table;
  bool any = false;
  for (std::string_view entry : environment) {
    if (!is_handover_variable(entry)) continue;
    const std::string_view root = entry.substr(kHandoverPrefix.size() + 2);
    // An unusable value is skipped; for a repeated letter the last usable one stays.
    if (root.empty() || root.front() != '/') continue;
    table.set(entry[kHandoverPrefix.size()], std::string(root));
    any = true;
  }
  if (!any) return std::nullopt;
  return table;
}

// A semicolon would split the entry when parse reads it, and parse refuses a relative directory.
bool DriveTable::fits_dosdrives() const {
  return std::all_of(roots_.begin(), roots_.end(), [](const std::string& root) {
    return root.empty() || (root.front() == '/' && root.find(';') == std::string::npos);
  });
}

std::string DriveTable::to_dosdrives() const {
  std::string dosdrives;
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    if (roots_[i].empty()) continue;
    if (!dosdrives.empty()) dosdrives += ';';
    dosdrives += static_cast<char>(kFirstLetter + i);
    dosdrives += '=' + roots_[i];
  }
  return dosdrives;
}

}  // namespace pk::dos
