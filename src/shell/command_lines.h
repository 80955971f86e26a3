#pragma once
// Every command line that the program hands to the command interpreter is
// built here. A path that holds a blank (or a character that would redirect
// or pipe) is quoted, and only then.

#include <string>
#include <string_view>

namespace pk::shell {

// Which outside tool lists the drives.
enum class Scanner { LD, CHKDSK };

// "LD.EXE" or "CHKDSK.EXE".
std::string_view scanner_file(Scanner scanner);

// A path as a command line word: in double quotes when it holds a blank,
// <, > or |.
std::string quote_path(std::string_view path);

// CD > $$$$$$$$.$$$
std::string capture_dir_line();
// IF EXIST <start>\PATHKITE.SET ECHO Y > --------.---
std::string settings_probe_line(std::string_view start_dir);
// IF EXIST <path>\LD.EXE ECHO Y > <target>
std::string scanner_probe_line(std::string_view scanner_path, Scanner scanner,
                               std::string_view target);
// IF EXIST <start>\TEMP.FIL ERASE <start>\TEMP.FIL
std::string erase_listing_line(std::string_view start_dir);
// <path>\LD >> <start>\temp.fil, or <path>\CHKDSK/v >> <start>\temp.fil
std::string scanner_line(std::string_view scanner_path, Scanner scanner,
                         std::string_view start_dir);
// The drive text alone ("C:"), and CD with the rest of a directory ("CD \WORK").
std::string drive_line(std::string_view drive_and_dir);
std::string cd_line(std::string_view drive_and_dir);
// The CD line appended to out, for a writer of many of them.
void append_cd_line(std::string& out, std::string_view drive_and_dir);
// CD \ .
std::string cd_root_line();

// A file named in full: the directory, a backslash and the name, joined
// plainly (a root gives two backslashes in a row).
std::string full_name(std::string_view dir, std::string_view name);

}  // namespace pk::shell
