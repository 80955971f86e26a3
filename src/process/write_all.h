#pragma once
// The one writer of the process's bytes to the terminal (and to standard
// error): every byte goes out, through interrupted and partial writes. It
// uses only write and poll, so a signal handler may call it too; and a
// program's answer on standard output that says when it could not go out.

#include <string_view>

namespace pk::process {

// Writes all the bytes to fd. An interrupted or partial write goes on; a
// descriptor that would block is given a moment to take more. False when
// not all went out: the terminal has gone, or takes nothing.
bool write_all(int fd, std::string_view bytes) noexcept;

// A program's answer on standard output (its help, its version, the shell
// code of --init): status 0 when all of it went out, else one line on
// standard error naming the program and status 1, so that a full disk never
// leaves a cut answer behind a status of success.
int answer_on_standard_output(const char* program, std::string_view text) noexcept;

}  // namespace pk::process
