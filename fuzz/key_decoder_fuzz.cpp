// The key decoder over any bytes that a terminal may send: every call takes
// bytes from the front (none only while a sequence may still go on, and
// then it is settled once no more input comes), never more than it is given.
//
// The first byte says after which bytes the input pauses (bit i: a pause
// after the i-th decoded key), as a slow terminal or a lone Escape would.
// The input is decoded for each reader of keys in turn.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "screen/keys_decode.h"

namespace {

void decode_all(std::string_view rest, unsigned pauses, pk::screen::KeyReader reader) {
  using pk::fuzz::require;
  for (unsigned decoded = 0; !rest.empty(); ++decoded) {
    const bool paused = (pauses >> (decoded % 8)) & 1;
    pk::screen::DecodedKey got = pk::screen::decode_key(rest, paused, reader);
    if (got.used == 0) {
      require(!paused, "a settled sequence takes bytes");
      got = pk::screen::decode_key(rest, true, reader);
      require(got.used > 0, "no more input settles every sequence");
    }
    require(got.used <= rest.size(), "no more bytes than given");
    rest.remove_prefix(got.used);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest = pk::fuzz::as_text(data + 1, size - 1);
  decode_all(rest, data[0], pk::screen::KeyReader::kScreens);
  decode_all(rest, data[0], pk::screen::KeyReader::kTypedAheadLine);
  return 0;
}
