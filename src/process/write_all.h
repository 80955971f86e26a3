#pragma once
// The one writer of the process's bytes to the terminal (and to standard
// error): every byte goes out, through interrupted and partial writes. It
// uses only write and poll, so a signal handler may call it too.

#include <string_view>

namespace pk::process {

// Writes all the bytes to fd. An interrupted or partial write goes on; a
// descriptor that would block is given a moment to take more. False when
// not all went out: the terminal has gone, or takes nothing.
bool write_all(int fd, std::string_view bytes) noexcept;

}  // namespace pk::process
