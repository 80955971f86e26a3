#pragma once
// The directory a program is started from, as the DOS machine's start takes
// it: pathkite and doscmd work in that very directory or not at all.

#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/drives.h"

namespace pk::dos {

// Empty when DOS can work in the host directory that the program was
// started from (the working directory, or host_dir): a drive covers it, its
// names are DOS names, and a command line carries its DOS path whole and
// reads it back as it is. Otherwise the lines for standard error that say
// why not and what to do (make it a drive of its own). The program then
// does not start: it never works in another directory, such as the root
// of the drive, in the place of that one.
std::string start_directory_refusal(const DriveTable& drives, const WorkingDirectory& start);
std::string start_directory_refusal(const DriveTable& drives, std::string_view host_dir);

// The refusal as one line, for a program that says each failure in one.
std::string one_line(std::string refusal);

}  // namespace pk::dos
