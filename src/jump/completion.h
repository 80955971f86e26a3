#pragma once
// The labels of GO.BAT that complete a name after the go command, from the
// label index beside GO.BAT (made anew when it is not GO.BAT's own), or from
// GO.BAT itself when no index can be had; after a slash, those below the
// parents typed before it.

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

// The words that complete a word typed after go: its labels as above; for
// a word with parents (proj/s), the labels of the last part that a block
// below those parents carries, each after the parents as typed (proj/SRC).
std::vector<std::string> complete_word(const std::string& home_dir, std::string_view word);

// The hidden mode "--complete DIR [-- PREFIX]": the labels, UTF-8, one a line.
int run_complete(const std::string& home_dir, std::string_view prefix_utf8, std::ostream& out);

}  // namespace pk::jump
