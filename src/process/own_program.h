#pragma once
// Where this program's own file lies, and whether a host path names a file
// that may be run: what the shell code of the go command and the scanners'
// place of --setup both need.

#include <filesystem>
#include <system_error>

namespace pk::process {

// The host path of the running program's file; empty, with why in failure,
// when the system cannot tell.
std::filesystem::path own_program(std::error_code& failure);

// A plain file (after links) that this process may execute.
bool is_program_file(const std::filesystem::path& path);

}  // namespace pk::process
