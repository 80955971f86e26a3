#pragma once
// Every command line that the program hands to the command interpreter is
// built here, and this is the one place where a path becomes a word of one.
// A path is carried whole as one word or not at all: it is quoted when it
// holds a blank or a character that would redirect or pipe, and refused
// when it holds a byte that no quoting can carry (a double quote, for which
// DOS quoting has no escape, or a control character: a NUL would cut the
// host path short, a line end the line, a Tab is no character of a DOS name).

#include <optional>
#include <string>
#include <string_view>

#include "dos/paths.h"
#include "gobat/program_files.h"

namespace pk::shell {

// Which outside tool lists the drives.
enum class Scanner { LD, CHKDSK };

// The scanner that setup's choice names: CHKDSK for "CHKDSK", else LD.
Scanner scanner_named(std::string_view choice);

// "LD.EXE" or "CHKDSK.EXE".
std::string_view scanner_file(Scanner scanner);

// True when the path can be carried as one word of a command line.
using dos::carries_whole;

// A path as a command line word: in double quotes when it holds a blank,
// <, > or |. A path that cannot be carried throws DosError 64 ("Bad file
// name"): no line is ever built from it.
std::string quote_path(std::string_view path);

// CD > $$$$$$$$.$$$
std::string capture_dir_line();
// IF EXIST <start>\PATHKITE.SET ECHO Y > --------.---
std::string settings_probe_line(const gobat::StartDirectory& start);
// IF EXIST <path>\LD.EXE ECHO Y > <target>; nothing when either path cannot
// be carried, for then no file of that name can be there.
std::optional<std::string> scanner_probe_line(std::string_view scanner_path, Scanner scanner,
                                              std::string_view target);
// IF EXIST <start>\TEMP.FIL ERASE <start>\TEMP.FIL
std::string erase_listing_line(const gobat::StartDirectory& start);
// <path>\LD >> <start>\temp.fil, or <path>\CHKDSK/v >> <start>\temp.fil. The
// program's name is quoted also for a slash, which would end it, and a
// relative one starts with .\ so that no internal command (CD\NU\LD,
// ECHO\LD) and no echo prefix (@) can be read from it.
std::string scanner_line(std::string_view scanner_path, Scanner scanner, const gobat::StartDirectory& start);
// The drive text alone ("C:"), and CD with the rest of a directory ("CD \WORK").
// The directory is quoted as quote_path does but never refused: the
// start-up directory was refused at start when it could not be carried, and
// GO.BAT's directories are those that the scanners let through.
std::string drive_line(std::string_view drive_and_dir);
std::string cd_line(std::string_view drive_and_dir);
// The CD line appended to out, for a writer of many of them.
void append_cd_line(std::string& out, std::string_view drive_and_dir);
// CD \ .
std::string cd_root_line();

// A file named in full: the directory, a backslash and the name.
using dos::full_name;

}  // namespace pk::shell
