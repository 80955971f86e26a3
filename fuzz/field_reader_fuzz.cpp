// The field reader over any bytes: every field ends, a kept field is never
// longer than the longest asked for, and the end of the file comes.
//
// The first byte picks the longest field kept (or none) and the second
// which fields are read as whole lines; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/error.h"
#include "fuzz_support.h"
#include "dos/field_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pk::fuzz::require;
  if (size < 2) return 0;
  const std::size_t longest = (data[0] & 1) ? pk::dos::FieldReader::kWhole : data[0] >> 1;
  const unsigned line_mask = data[1];
  const std::string_view bytes = pk::fuzz::as_text(data + 2, size - 2);
  const auto file = pk::fuzz::input_file(bytes);
  pk::dos::FieldReader reader(*file, longest);
  std::string field;
  // Each read takes at least one byte, or ends the file.
  for (std::size_t reads = 0;; ++reads) {
    require(reads <= bytes.size() + 1, "every read takes a byte");
    if (reader.at_end()) break;
    try {
      if (line_mask & (1u << (reads % 8))) {
        reader.read_line(field);
      } else {
        reader.read_field(field);
      }
    } catch (const pk::dos::DosError& error) {
      require(error.number() == pk::dos::err::kInputPastEnd, "only input past end");
      break;
    }
    require(field.size() <= longest, "a kept field is no longer than the longest");
  }
  return 0;
}
