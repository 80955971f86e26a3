#pragma once
// How go compares names: without regard to case, letters outside ASCII
// folded as code page 437 folds them, so MÜLLER is Müller. The jump, its
// skip list and GO.IDX's blocks compare names this one way.

#include <string>
#include <string_view>

#include "text/ascii.h"
#include "text/cp437.h"

namespace pk::gobat {

// A character upper-cased as go compares names; ASCII without a call.
inline unsigned char go_fold(unsigned char c) { return c < 0x80 ? text::ascii_upper(c) : text::cp437_upper(c); }

// The text upper-cased as go compares names.
std::string go_folded(std::string_view name);
bool go_names_equal(std::string_view a, std::string_view b);

}  // namespace pk::gobat
