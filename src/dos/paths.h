#pragma once
// DOS path texts taken apart: the one place where drive letters, ".", ".."
// and separators are worked out.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pk::dos {

// A full DOS path: a drive and the names below its root.
struct DosPath {
  char drive = 'C';
  std::vector<std::string> names;

  // "C:\WORK\GO.BAT", or "C:\" for a root.
  std::string text() const;
  // "\WORK\GO.BAT", or "\" for a root.
  std::string directory_text() const;
};

// The drive a path names ("D:FOO" names D), upper-cased; 0 when none.
char drive_named(std::string_view dos_path);

// Makes a path full: the drive named, else current_drive; a path that does
// not start at a root (a backslash or a slash) starts at
// current_directory_of(drive) ("\WORK" form). A slash reads as a backslash
// everywhere, a doubled one as one, "." is dropped, ".." goes up (not above
// the root).
DosPath canonicalise(std::string_view dos_path, char current_drive,
                     const std::function<std::string(char)>& current_directory_of);

bool dos_names_equal(std::string_view a, std::string_view b);

// True when a path can be one word of a command line: it holds no double
// quote, for which DOS quoting has no escape, and no control character (a
// NUL would cut the host path short, a line end the line, a Tab is no
// character of a DOS name).
bool carries_whole(std::string_view path);

// A file named in full: the directory, a backslash and the name, joined
// plainly (a root gives two backslashes in a row, which read as one).
std::string full_name(std::string_view dir, std::string_view name);

}  // namespace pk::dos
