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

// The same test, appending the CP437 form to out and returning true, or
// leaving out as it was and returning false. ASCII names, the common case,
// cost one table look-up a byte.
bool append_listable_name(std::string& out, std::string_view host_name);

// True when a directory of this DOS name would give GO.BAT a block whose
// label is not its own: a label that GO.BAT itself uses (END, which every
// block jumps to, and the eight hyphens of the syntax reminder), in any
// case and with blanks before it, or one that starts with a colon, which
// no GO reaches. Such directories are passed over like names that cannot
// be carried.
bool takes_over_a_label(std::string_view dos_name);

// The order of names within a directory, as DOS-like listings sort them:
// without regard to ASCII letter case, ties broken by byte value so that
// the order is total.
bool dos_name_less(std::string_view a, std::string_view b);

}  // namespace pk::scan
