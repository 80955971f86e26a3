#pragma once
// Outside text (a host path, a name read from a file) as it can be written to
// a terminal in a message: nothing in it acts on the terminal.

#include <string>
#include <string_view>

namespace pk::text {

// The text with every byte that would act on a terminal (C0 and C1 control
// characters, DEL) and every byte that is not part of UTF-8 text as \xNN;
// the rest as it stands.
std::string shown(std::string_view text);

}  // namespace pk::text
