/*
 * Converts between CP437 and UTF-8 through one table of glyphs indexed by code. The way to UTF-8
 * is a lookup; on the way back a sequence is measured from its lead byte and searched for among
 * the codes 128 to 255, while ASCII and control codes stand for themselves. The strict conversion
 * gives up at the first character it cannot place, the lenient one puts in '?' or passes the byte
 * on. The stream class runs the lenient one and holds back an unfinished character between chunks.
 */
#include "text/cp437.h"

#include <algorithm>
#include <array>

namespace pk::text {

namespace {

// The glyph of every code as UTF-8. Code 255 is a no-break space, drawn blank.
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// In text (names, program output) code 255 is the no-break space itself.
constexpr std::string_view kNoBreakSpace = "\u00A0";

std::string_view text_glyph(unsigned char code) {
  return code == 255 ? kNoBreakSpace : kGlyphs[code];
}

bool is_control(unsigned char code) { return code < 32 || code == 127; }

// The length of an unfinished sequence at the end of the text (its lead
// byte asks for more bytes than follow it), or 0.
std::size_t unfinished_tail_length(std::string_view text) {
  // Three bytes back are enough, as a sequence has at most four. Continuation bytes are stepped
  // over until a lead turns up: in a text ending in E2 96 the lead stands at back 2 and needs 3,
  // so 2 bytes are unfinished.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t needed = std::max<std::size_t>(utf8_length_from_lead(byte), 1);
    return needed > back ? back : 0;
  }
  // Reached for an empty text, for one of continuation bytes alone, and after three continuation
  // bytes, which already complete the longest sequence.
  return 0;
}

// The code of one character given as a UTF-8 sequence, if CP437 has it.
std::optional<unsigned char> cp437_code_of(std::string_view sequence) {
  if (sequence.size() == 1) return static_cast<unsigned char>(sequence[0]);
  // The search starts at 128, so the pictures of the control codes, such as ♥ for code 3, count as
  // characters that CP437 lacks. Code 255 is matched by U+00A0, since text_glyph is asked and not
  // the table.
  for (unsigned code = 128; code < 256; ++code) {
    if (text_glyph(static_cast<unsigned char>(code)) == sequence) {
      return static_cast<unsigned char>(code);
    }
  }
  return std::nullopt;
}

}  // namespace

std::size_t utf8_length_from_lead(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only start overlong forms of ASCII, and a lead above F4 would go past
  // U+10FFFF, so they fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::size_t utf8_sequence_length(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const std::size_t length = utf8_length_from_lead(static_cast<unsigned char>(utf8[0]));
  // A text that ends inside a sequence gives 0 too, so the strict conversion fails on it and the
  // lenient one takes its bytes singly.
  if (length == 0 || utf8.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string_view cp437_glyph(unsigned char code) { return kGlyphs[code]; }

unsigned char cp437_upper(unsigned char code) {
  if (code >= 'a' && code <= 'z') return static_cast<unsigned char>(code - 'a' + 'A');
  switch (code) {
    case 0x87: return 0x80;  // ç
    case 0x81: return 0x9a;  // ü
    case 0x82: return 0x90;  // é
    case 0x84: return 0x8e;  // ä
    case 0x86: return 0x8f;  // å
    case 0x91: return 0x92;  // æ
    case 0x94: return 0x99;  // ö
    case 0xa4: return 0xa5;  // ñ
    default: return code;
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    // Keeps line ends and tabs working: through the table 0x0A would become ◙.
    if (is_control(code)) {
      out.push_back(c);
    } else {
      out.append(text_glyph(code));
    }
  }
  return out;
}

std::optional<std::string> utf8_to_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const std::size_t length = utf8_sequence_length(utf8);
    if (length == 0) return std::nullopt;
    const auto code = cp437_code_of(utf8.substr(0, length));
    if (!code) return std::nullopt;
    out.push_back(static_cast<char>(*code));
    utf8.remove_prefix(length);
  }
  return out;
}

std::string utf8_to_cp437_lenient(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    const std::size_t length = utf8_sequence_length(utf8);
    // Only one byte is passed on before decoding is tried again, so a good character after a stray
    // byte is still found: 81 C3 BC becomes 81 81, the second being ü.
    if (length == 0) {
      out.push_back(utf8[0]);  // not UTF-8: CP437 already
      utf8.remove_prefix(1);
      continue;
    }
    const auto code = cp437_code_of(utf8.substr(0, length));
    out.push_back(code ? static_cast<char>(*code) : '?');
    utf8.remove_prefix(length);
  }
  return out;
}

// █ is E2 96 88 in UTF-8. Fed as E2 96 and then 88, the first call returns nothing and keeps two
// bytes, and the second returns the code DB.
std::string Utf8ToCp437Stream::feed(std::string_view chunk) {
  pending_.append(chunk);
  const std::size_t keep = unfinished_tail_length(pending_);
  std::string out = utf8_to_cp437_lenient(std::string_view(pending_).substr(0, pending_.size() - keep));
  // The erase must follow the conversion, which reads a view into pending_.
  pending_.erase(0, pending_.size() - keep);
  return out;
}

std::string Utf8ToCp437Stream::finish() {
  // A tail whose other bytes never came is not UTF-8, so its bytes come out unchanged.
  std::string out = utf8_to_cp437_lenient(pending_);
  pending_.clear();
  return out;
}

}  // namespace pk::text
