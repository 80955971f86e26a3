#pragma once
// The labels of GO.BAT that complete a name after the go command, from the
// label index beside GO.BAT (made anew when it is not GO.BAT's own), or from
// GO.BAT itself when no index can be had.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace pk::jump {

// The labels of GO.BAT in home_dir that begin with the prefix (CP437,
// compared without regard to case), each once as spelt where it first
// appears, in the order of their upper-case forms; at most limit of them.
// The labels of GO.BAT's own end (-------- and END) are left out. Empty
// when there is no GO.BAT.
std::vector<std::string> complete_labels(const std::string& home_dir, std::string_view prefix, std::size_t limit);

// The hidden mode "--complete DIR [-- PREFIX]": the labels, UTF-8, one a line.
int run_complete(const std::string& home_dir, std::string_view prefix_utf8, std::ostream& out);

}  // namespace pk::jump
