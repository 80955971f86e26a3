#pragma once
// Code page 437: the DOS character set, and its meeting with UTF-8 host text.

#include <optional>
#include <string>
#include <string_view>

namespace pk::text {

// The length of the UTF-8 sequence that the lead byte starts (1 for ASCII);
// 0 for a byte that starts none (a continuation, an overlong or out-of-range lead).
std::size_t utf8_length_from_lead(unsigned char lead);
// The length of the whole UTF-8 sequence that starts the text; 0 when it is
// not one.
std::size_t utf8_sequence_length(std::string_view utf8);

// The glyph of every code 0-255 as UTF-8 (control codes too: 1 is a smiling
// face, 16 a right-pointing triangle; 0 and 32 are blanks).
std::string_view cp437_glyph(unsigned char code);

// CP437 text as UTF-8: printable ASCII and the codes 128-255 as their
// glyphs; control codes pass unchanged (they are text, not glyphs, here).
std::string cp437_to_utf8(std::string_view cp437);

// The upper case of a CP437 letter: ASCII, and the letters outside ASCII
// whose capital code page 437 has (ü Ü, é É, ä Ä, å Å, ç Ç, æ Æ, ö Ö, ñ Ñ);
// any other code as it is.
unsigned char cp437_upper(unsigned char code);

// UTF-8 host text as CP437; nothing when a character is missing from CP437
// or the text is not valid UTF-8.
std::optional<std::string> utf8_to_cp437(std::string_view utf8);

// UTF-8 host text as CP437 wherever it can be: a character that CP437 lacks
// becomes '?', and bytes that are not UTF-8 pass unchanged (they are taken
// to be CP437 already, as a DOS program writes it).
std::string utf8_to_cp437_lenient(std::string_view utf8);

// The lenient conversion over text that arrives in pieces (a program's
// output through a pipe): a character split between pieces stays whole.
class Utf8ToCp437Stream {
 public:
  std::string feed(std::string_view chunk);
  // What is left at the end.
  std::string finish();

 private:
  std::string pending_;
};

}  // namespace pk::text
