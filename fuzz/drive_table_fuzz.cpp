// The drive table's texts: DOSDRIVES as typed, and mountinfo as the kernel
// writes it. A table that parses and fits DOSDRIVES (no host directory with a
// ';', which a mount point may hold) is written back by to_dosdrives in a form
// that parses to the same table; a bad text is a DriveTableError, nothing else.
//
// The first byte picks the reader (even: DOSDRIVES, odd: mountinfo); the
// rest is the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/drives.h"
#include "fuzz_support.h"

namespace {

using pk::fuzz::require;

void same_tables(const pk::dos::DriveTable& a, const pk::dos::DriveTable& b) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    require(a.has(letter) == b.has(letter) && a.root(letter) == b.root(letter), "to_dosdrives keeps every drive");
  }
}

void written_back(const pk::dos::DriveTable& table) {
  if (!table.fits_dosdrives()) return;  // never handed on as DOSDRIVES
  try {
    same_tables(table, pk::dos::DriveTable::parse(table.to_dosdrives()));
  } catch (const pk::dos::DriveTableError&) {
    require(false, "to_dosdrives gives a text that parses");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text = pk::fuzz::as_text(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    try {
      written_back(pk::dos::DriveTable::parse(text));
    } catch (const pk::dos::DriveTableError&) {
    }
  } else {
    const pk::dos::DriveTable table = pk::dos::DriveTable::from_mountinfo(text);
    require(table.root('C') == "/", "C: is the root");
    written_back(table);
  }
  return 0;
}
