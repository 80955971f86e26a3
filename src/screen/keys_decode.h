#pragma once
// Terminal input bytes to PC keys: the usual xterm, VT and rxvt sequences
// become extended keys (NUL and the scan code), held with Shift, Ctrl or Alt
// the codes that the PC gives, and UTF-8 characters their CP437 code.
// Escape with a character that came with it is Alt and that key: an extended
// key (the PC's scan code of the key, or 0 for a character that no key of the
// PC keyboard carries). Escape before a whole sequence is Alt and its key.

#include <cstddef>
#include <optional>
#include <string_view>

#include "screen/device.h"

namespace pk::screen {

struct DecodedKey {
  // Bytes taken from the front; 0 when they begin a sequence that is not
  // complete yet (wait for more, or decode again with no_more_input).
  std::size_t used = 0;
  // Nothing for bytes that stand for no PC key (an unknown sequence, a
  // character that CP437 lacks, broken UTF-8).
  std::optional<Key> key;
};

// Who reads the keys, which decides what Escape and a character are.
enum class KeyReader {
  // The menus and screens: Escape and the character after it are always one
  // Alt key, however many keys came with them in the same read (typed
  // ahead while the program was busy).
  kScreens,
  // A line typed ahead for the shell-out's prompt, where Escape cancels the
  // line: a terminal sends an Alt key whole in one write, so Escape and a
  // character followed at once by more text are Escape and that text.
  kTypedAheadLine,
};

// Decodes the key at the front of bytes (which must not be empty). With
// no_more_input an unfinished sequence is settled: a lone Escape is the
// Escape key, Escape and [ or O alone are Alt keys.
DecodedKey decode_key(std::string_view bytes, bool no_more_input, KeyReader reader);

}  // namespace pk::screen
