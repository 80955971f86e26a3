#pragma once
// Host directory entry names as the DOS side sees them in a listing.

#include <optional>
#include <string>
#include <string_view>

namespace pk::scan {

// The CP437 form of a host name, or nothing when the listing or GO.BAT
// could not carry it intact: not valid UTF-8 or missing from CP437, a
// control character, one of , " % < > | \ (they split a listing field,
// quote it, expand in a batch file, redirect, or separate path parts), a
// trailing blank (the listing reader drops it), or an ending "(root)" (the
// LD listing rule takes such an item for the root).
std::optional<std::string> listable_name(std::string_view host_name);

// The order of names within a directory, as DOS-like listings sort them:
// without regard to ASCII letter case, ties broken by byte value so that
// the order is total.
bool dos_name_less(std::string_view a, std::string_view b);

}  // namespace pk::scan
