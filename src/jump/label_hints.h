#pragma once
// The labels of GO.BAT that a name not found may have meant: those that
// start with it, then those that hold it, compared as go compares names.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pk::jump {

// At most `most` labels of the batch file open on fd (CP437): first those
// that start with the part, then those that hold it elsewhere, each once,
// in the file's order within each; GO.BAT's own end labels left out.
std::vector<std::string> labels_like(int fd, std::string_view part, std::size_t most);

}  // namespace pk::jump
