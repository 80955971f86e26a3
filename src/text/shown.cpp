/*
 * Walks the text by UTF-8 sequences, copying a printable one whole and escaping anything else one
 * byte at a time, so that decoding starts again at the very next byte.
 */
#include "text/shown.h"

#include <cstdio>

#include "text/cp437.h"

namespace pk::text {

std::string shown(std::string_view text) {
  std::string out;
  char code[5];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8_sequence_length(text.substr(i));
    bool printable = length > 0 && byte >= 0x20 && byte != 0x7F;
    // U+0080 to U+009F are control characters too.
    if (printable && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) printable = false;
    if (!printable) {
      // C2 85 comes out as \xC2\x85: the lead is escaped here, and the continuation byte left
      // alone fails the length test on the next turn.
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
      continue;
    }
    out.append(text.substr(i, length));
    i += length - 1;
  }
  return out;
}

}  // namespace pk::text
