#pragma once
// The labels of GO.BAT for completion, from an index kept beside it: the
// labels, each once, sorted as DOS compares names. The index carries the
// size, times and inode of the GO.BAT it was made from and is made anew
// whenever they differ, so it never answers for another GO.BAT.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace pk::jump {

inline constexpr std::string_view kIndexName = "PATHKITE.IDX";

// The labels of GO.BAT in home_dir that begin with the prefix (CP437,
// compared without regard to case), each once as spelt where it first
// appears, in the order of their upper-case forms; at most limit of them.
// The labels of GO.BAT's own end (-------- and END) are left out. Empty
// when there is no GO.BAT.
std::vector<std::string> complete_labels(const std::string& home_dir, std::string_view prefix, std::size_t limit);

// The hidden mode "--complete DIR [-- PREFIX]": the labels, UTF-8, one a line.
int run_complete(const std::string& home_dir, std::string_view prefix_utf8, std::ostream& out);

}  // namespace pk::jump
