#pragma once
// Which items of the listing name a directory, and the block of GO.BAT that
// each of them becomes.

#include <optional>
#include <string>
#include <string_view>

#include "shell/command_lines.h"

namespace pk::generate {

// The path text of a directory item, or nothing for every other item. The
// item has already lost its blanks at both ends.
std::optional<std::string_view> directory_path(shell::Scanner variant, std::string_view item);

// Appends the four lines of a directory's block in GO.BAT's format, each
// ended by CR LF: the label, the drive, the change of directory and the end.
void append_block(std::string& out, shell::Scanner variant, std::string_view path);

// What the progress field shows of a path text: all of it, or its tail.
inline constexpr std::size_t kProgressWidth = 40;
std::string_view progress_text(std::string_view path);

}  // namespace pk::generate
