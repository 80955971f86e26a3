#include "screen/keys_decode.h"

#include <algorithm>

#include <array>

#include "text/cp437.h"

namespace pk::screen {

namespace {

using keys::ch;
using keys::ext;

constexpr char kEsc = '\x1b';
constexpr unsigned char kCtrlAtScan = 3;  // the PC gives NUL, 3 for Ctrl-@

struct LetterKey {
  char final;
  unsigned char scan;
};

// The final letter of ESC [ x, ESC [ 1 ; m x and ESC O x.
constexpr std::array<LetterKey, 10> kLetterKeys{{
    {'A', keys::kUp},
    {'B', keys::kDown},
    {'C', keys::kRight},
    {'D', keys::kLeft},
    {'H', keys::kHome},
    {'F', keys::kEnd},
    {'P', keys::kF1},
    {'Q', keys::kF1 + 1},
    {'R', keys::kF1 + 2},
    {'S', keys::kF1 + 3},
}};

struct NumberKey {
  int number;
  unsigned char scan;
};

// The number of ESC [ n ~ (and ESC [ n ; m ~).
constexpr std::array<NumberKey, 20> kNumberKeys{{
    {1, keys::kHome},     {2, keys::kIns},      {3, keys::kDel},      {4, keys::kEnd},
    {5, keys::kPgUp},     {6, keys::kPgDn},     {7, keys::kHome},     {8, keys::kEnd},
    {11, keys::kF1},      {12, keys::kF1 + 1},  {13, keys::kF1 + 2},  {14, keys::kF1 + 3},
    {15, keys::kF1 + 4},  {17, keys::kF1 + 5},  {18, keys::kF1 + 6},  {19, keys::kF1 + 7},
    {20, keys::kF1 + 8},  {21, keys::kF1 + 9},  {23, keys::kF11},     {24, keys::kF12},
}};

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
constexpr std::string_view kConsoleFunctionFinals = "ABCDE";

std::optional<Key> letter_key(char final) {
  for (const LetterKey& k : kLetterKeys)
    if (k.final == final) return ext(k.scan);
  return std::nullopt;
}

std::optional<Key> number_key(int number) {
  for (const NumberKey& k : kNumberKeys)
    if (k.number == number) return ext(k.scan);
  return std::nullopt;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The key number of CSI parameters: the digits before the first ';'. What
// follows it is the xterm modifier (Shift, Alt, Ctrl), which has no PC key
// of its own and is dropped here, for every sequence alike. Nothing when the
// parameters are private (they begin with < = > ?) or malformed.
std::optional<int> key_number(std::string_view params) {
  const std::string_view first = params.substr(0, params.find(';'));
  int number = 0;
  for (char c : first) {
    if (!is_digit(c)) return std::nullopt;
    number = number * 10 + (c - '0');
    if (number > 999) return std::nullopt;
  }
  return number;
}

DecodedKey unfinished(bool no_more_input) {
  if (no_more_input) return {1, ch(keys::kEscape)};
  return {};
}

bool in_range(char c, char low, char high) { return c >= low && c <= high; }

// ESC [ parameters intermediates final.
DecodedKey decode_csi(std::string_view bytes, bool no_more_input) {
  std::size_t i = 2;
  if (i < bytes.size() && bytes[i] == '[') {
    if (i + 1 >= bytes.size()) return unfinished(no_more_input);
    const std::size_t f = kConsoleFunctionFinals.find(bytes[i + 1]);
    if (f == std::string_view::npos) return {i + 2, std::nullopt};
    return {i + 2, ext(static_cast<unsigned char>(keys::kF1 + f))};
  }
  while (i < bytes.size() && in_range(bytes[i], 0x30, 0x3f)) ++i;
  const std::string_view params = bytes.substr(2, i - 2);
  const std::size_t params_end = i;
  while (i < bytes.size() && in_range(bytes[i], 0x20, 0x2f)) ++i;
  if (i == bytes.size()) return unfinished(no_more_input);
  const char final = bytes[i];
  // Another byte broke the sequence off: drop what came of it.
  if (!in_range(final, 0x40, 0x7e)) return {i, std::nullopt};
  const std::optional<int> number = key_number(params);
  if (i != params_end || !number) return {i + 1, std::nullopt};
  if (final == '~') return {i + 1, number_key(*number)};
  // A letter key carries no number, or 1 when a modifier follows; other
  // numbers are reports (a cursor position ends in R too).
  if (*number > 1) return {i + 1, std::nullopt};
  return {i + 1, letter_key(final)};
}

// ESC O, optional modifier digits, letter.
DecodedKey decode_ss3(std::string_view bytes, bool no_more_input) {
  std::size_t i = 2;
  while (i < bytes.size() && is_digit(bytes[i])) ++i;
  if (i == bytes.size()) return unfinished(no_more_input);
  return {i + 1, letter_key(bytes[i])};
}

// Alt and a character: the PC gives the scan code of the key that carries
// the character (US layout, so Alt+! is Alt+1), an extended key.
constexpr std::string_view kAltRowQ = "qwertyuiop[]";  // scan codes 16-27
constexpr std::string_view kAltRowA = "asdfghjkl;'`";  // 30-41
constexpr std::string_view kAltRowZ = "\\zxcvbnm,./";  // 43-53
constexpr std::string_view kAltDigits = "1234567890-=";  // 120-131
constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?QWERTYUIOPASDFGHJKLZXCVBNM";
constexpr std::string_view kUnshifted = "1234567890-=[];'`\\,./qwertyuiopasdfghjklzxcvbnm";
constexpr unsigned char kAltBackspaceScan = 14;
constexpr unsigned char kAltEnterScan = 28;
constexpr unsigned char kAltSpaceScan = 57;
constexpr unsigned char kAltTabScan = 165;
// Alt with a character that no key of the PC keyboard carries.
constexpr unsigned char kAltOtherScan = 0;

unsigned char alt_scan_in_rows(char c) {
  if (const std::size_t at = kAltRowQ.find(c); at != std::string_view::npos)
    return static_cast<unsigned char>(16 + at);
  if (const std::size_t at = kAltRowA.find(c); at != std::string_view::npos)
    return static_cast<unsigned char>(30 + at);
  if (const std::size_t at = kAltRowZ.find(c); at != std::string_view::npos)
    return static_cast<unsigned char>(43 + at);
  if (const std::size_t at = kAltDigits.find(c); at != std::string_view::npos)
    return static_cast<unsigned char>(120 + at);
  return kAltOtherScan;
}

unsigned char alt_scan(unsigned char c) {
  switch (c) {
    case '\r':
    case '\n':
      return kAltEnterScan;
    case '\t':
      return kAltTabScan;
    case 0x7f:
    case 0x08:
      return kAltBackspaceScan;
    case ' ':
      return kAltSpaceScan;
    default:
      break;
  }
  // Ctrl and Alt with a letter: the letter's key.
  if (c >= 1 && c <= 26) return alt_scan_in_rows(static_cast<char>('a' + c - 1));
  char key = static_cast<char>(c);
  if (const std::size_t at = kShifted.find(key); at != std::string_view::npos) key = kUnshifted[at];
  return alt_scan_in_rows(key);
}

// Escape and the character that came with it: one Alt key. A second Escape
// is a key of its own (pressed twice, or the start of a sequence). For a
// line typed ahead, Escape is a key of its own when more text than the pair
// follows at once; Alt keys in a row (a held key) stay Alt keys.
bool followed_by_text(std::string_view bytes, std::size_t pair) {
  return bytes.size() > pair && static_cast<unsigned char>(bytes[pair]) != kEsc;
}

DecodedKey decode_alt(std::string_view bytes, bool no_more_input, KeyReader reader) {
  const auto c = static_cast<unsigned char>(bytes[1]);
  if (c == kEsc) return {1, ch(keys::kEscape)};
  const bool line = reader == KeyReader::kTypedAheadLine;
  const std::size_t length = c < 0x80 ? 1 : text::utf8_length_from_lead(c);
  if (line && followed_by_text(bytes, 1 + std::max<std::size_t>(length, 1))) return {1, ch(keys::kEscape)};
  if (c < 0x80) return {2, ext(alt_scan(c))};
  if (length == 0) return {2, ext(kAltOtherScan)};
  for (std::size_t k = 2; k < length + 1; ++k) {
    if (k == bytes.size()) return no_more_input ? DecodedKey{k, ext(kAltOtherScan)} : DecodedKey{};
    if ((static_cast<unsigned char>(bytes[k]) & 0xc0) != 0x80) return {k, ext(kAltOtherScan)};
  }
  return {length + 1, ext(kAltOtherScan)};
}

DecodedKey decode_escape(std::string_view bytes, bool no_more_input, KeyReader reader) {
  if (bytes.size() == 1) return unfinished(no_more_input);
  // Alt+[ and Alt+O begin sequences too: alone they are the Alt keys.
  const bool settled_alone = bytes.size() == 2 && no_more_input;
  if (bytes[1] == '[' && !settled_alone) return decode_csi(bytes, no_more_input);
  if (bytes[1] == 'O' && !settled_alone) return decode_ss3(bytes, no_more_input);
  return decode_alt(bytes, no_more_input, reader);
}

DecodedKey decode_utf8(std::string_view bytes, bool no_more_input) {
  const std::size_t length = text::utf8_length_from_lead(static_cast<unsigned char>(bytes[0]));
  if (length == 0) return {1, std::nullopt};
  for (std::size_t k = 1; k < length; ++k) {
    if (k == bytes.size()) return no_more_input ? DecodedKey{k, std::nullopt} : DecodedKey{};
    if ((static_cast<unsigned char>(bytes[k]) & 0xc0) != 0x80) return {k, std::nullopt};
  }
  const std::optional<std::string> cp437 = text::utf8_to_cp437(bytes.substr(0, length));
  if (!cp437 || cp437->size() != 1) return {length, std::nullopt};
  return {length, ch(static_cast<unsigned char>((*cp437)[0]))};
}

Key ascii_key(unsigned char c) {
  switch (c) {
    case 0:
      return ext(kCtrlAtScan);
    case '\r':
    case '\n':
      return ch(keys::kEnter);
    case 0x7f:
    case 0x08:
      return ch(keys::kBackspace);
    default:
      return ch(c);
  }
}

}  // namespace

DecodedKey decode_key(std::string_view bytes, bool no_more_input, KeyReader reader) {
  const auto first = static_cast<unsigned char>(bytes.front());
  if (first == kEsc) return decode_escape(bytes, no_more_input, reader);
  if (first >= 0x80) return decode_utf8(bytes, no_more_input);
  return {1, ascii_key(first)};
}

}  // namespace pk::screen
