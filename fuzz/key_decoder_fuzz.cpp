// The key decoder over any bytes that a terminal may send: every call takes
// bytes from the front (none only while a sequence may still go on, and
// then it is settled once no more input comes), never more than it is given.
//
// The first byte says after which bytes the input pauses (bit i: a pause
// after the i-th decoded key), as a slow terminal or a lone Escape would.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "screen/keys_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pk::fuzz::require;
  if (size < 2) return 0;
  const unsigned pauses = data[0];
  std::string_view rest = pk::fuzz::as_text(data + 1, size - 1);
  for (unsigned decoded = 0; !rest.empty(); ++decoded) {
    const bool paused = (pauses >> (decoded % 8)) & 1;
    pk::screen::DecodedKey got = pk::screen::decode_key(rest, paused);
    if (got.used == 0) {
      require(!paused, "a settled sequence takes bytes");
      got = pk::screen::decode_key(rest, true);
      require(got.used > 0, "no more input settles every sequence");
    }
    require(got.used <= rest.size(), "no more bytes than given");
    rest.remove_prefix(got.used);
  }
  return 0;
}
