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

// An extended key that no key of the PC keyboard gives: Alt with a
// character that no key carries, or a key held with a modifier that the PC
// keyboard has not.
constexpr unsigned char kNoPcScan = 0;

// A key of the PC keyboard beyond the typewriter keys, as the PC BIOS gives
// it: its scan code alone and with Shift, Ctrl or Alt held. Shift leaves the
// cursor and editing keys as they are.
struct PcKey {
  unsigned char plain, shift, ctrl, alt;
};

constexpr PcKey kUpKey{keys::kUp, keys::kUp, 141, 152};
constexpr PcKey kDownKey{keys::kDown, keys::kDown, 145, 160};
constexpr PcKey kLeftKey{keys::kLeft, keys::kLeft, 115, 155};
constexpr PcKey kRightKey{keys::kRight, keys::kRight, 116, 157};
constexpr PcKey kHomeKey{keys::kHome, keys::kHome, 119, 151};
constexpr PcKey kEndKey{keys::kEnd, keys::kEnd, 117, 159};
constexpr PcKey kPgUpKey{keys::kPgUp, keys::kPgUp, 132, 153};
constexpr PcKey kPgDnKey{keys::kPgDn, keys::kPgDn, 118, 161};
constexpr PcKey kInsKey{keys::kIns, keys::kIns, 146, 162};
constexpr PcKey kDelKey{keys::kDel, keys::kDel, 147, 163};
// Tab is a character; terminals send a sequence for it with Shift held.
constexpr PcKey kShiftTabKey{15, 15, 148, 165};

constexpr std::array<PcKey, 12> kFunctionKeys{{
    {59, 84, 94, 104},   // F1
    {60, 85, 95, 105},   // F2
    {61, 86, 96, 106},   // F3
    {62, 87, 97, 107},   // F4
    {63, 88, 98, 108},   // F5
    {64, 89, 99, 109},   // F6
    {65, 90, 100, 110},  // F7
    {66, 91, 101, 111},  // F8
    {67, 92, 102, 112},  // F9
    {68, 93, 103, 113},  // F10
    {keys::kF11, 135, 137, 139},
    {keys::kF12, 136, 138, 140},
}};

// Modifiers held with a key, as the bits of xterm's modifier parameter less
// one: Shift 1, Alt 2, Ctrl 4. Higher bits are Meta, Super, Hyper and the
// like, which the PC keyboard has not.
using Modifiers = unsigned;
constexpr Modifiers kShift = 1;
constexpr Modifiers kAlt = 2;
constexpr Modifiers kCtrl = 4;
constexpr Modifiers kPcModifiers = kShift | kAlt | kCtrl;

// The one place where modifiers meet keys. The PC BIOS looks at Alt before
// Ctrl and at Ctrl before Shift, so the strongest modifier held gives the
// code; a modifier that the PC lacks makes a key of its own, never the
// plain key.
Key with_modifiers(const PcKey& key, Modifiers held) {
  if ((held & ~kPcModifiers) != 0) return ext(kNoPcScan);
  if ((held & kAlt) != 0) return ext(key.alt);
  if ((held & kCtrl) != 0) return ext(key.ctrl);
  if ((held & kShift) != 0) return ext(key.shift);
  return ext(key.plain);
}

// xterm's modifier parameter: 1 and the bits; none or 1 for no modifier.
Modifiers xterm_modifiers(int parameter) { return parameter > 1 ? static_cast<Modifiers>(parameter - 1) : 0; }

struct LetterKey {
  char final;
  const PcKey* key;
};

// The final letter of ESC [ x, ESC [ 1 ; m x and ESC O x.
constexpr std::array<LetterKey, 11> kLetterKeys{{
    {'A', &kUpKey},
    {'B', &kDownKey},
    {'C', &kRightKey},
    {'D', &kLeftKey},
    {'H', &kHomeKey},
    {'F', &kEndKey},
    {'P', &kFunctionKeys[0]},
    {'Q', &kFunctionKeys[1]},
    {'R', &kFunctionKeys[2]},
    {'S', &kFunctionKeys[3]},
    {'Z', &kShiftTabKey},
}};

struct NumberKey {
  int number;
  const PcKey* key;
};

// The number of ESC [ n ~ (and ESC [ n ; m ~).
constexpr std::array<NumberKey, 20> kNumberKeys{{
    {1, &kHomeKey},           {2, &kInsKey},            {3, &kDelKey},
    {4, &kEndKey},            {5, &kPgUpKey},           {6, &kPgDnKey},
    {7, &kHomeKey},           {8, &kEndKey},            {11, &kFunctionKeys[0]},
    {12, &kFunctionKeys[1]},  {13, &kFunctionKeys[2]},  {14, &kFunctionKeys[3]},
    {15, &kFunctionKeys[4]},  {17, &kFunctionKeys[5]},  {18, &kFunctionKeys[6]},
    {19, &kFunctionKeys[7]},  {20, &kFunctionKeys[8]},  {21, &kFunctionKeys[9]},
    {23, &kFunctionKeys[10]}, {24, &kFunctionKeys[11]},
}};

struct NumberFinal {
  char final;
  Modifiers held;
};

// What ends ESC [ n: ~ for xterm, and rxvt's forms with a modifier, ^ for
// Ctrl, $ for Shift and @ for both.
constexpr std::array<NumberFinal, 4> kNumberFinals{{
    {'~', 0},
    {'^', kCtrl},
    {'$', kShift},
    {'@', kCtrl | kShift},
}};

// rxvt sends the arrows with a modifier as the small letters a to d: Shift
// after ESC [, Ctrl after ESC O.
constexpr std::string_view kRxvtArrowFinals = "abcd";

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
constexpr std::string_view kConsoleFunctionFinals = "ABCDE";

const PcKey* letter_key(char final) {
  for (const LetterKey& k : kLetterKeys)
    if (k.final == final) return k.key;
  return nullptr;
}

const PcKey* number_key(int number) {
  for (const NumberKey& k : kNumberKeys)
    if (k.number == number) return k.key;
  return nullptr;
}

const NumberFinal* number_final(char final) {
  for (const NumberFinal& f : kNumberFinals)
    if (f.final == final) return &f;
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits as a number (none: 0); nothing for another byte or above 999.
std::optional<int> small_number(std::string_view digits) {
  int number = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    number = number * 10 + (c - '0');
    if (number > 999) return std::nullopt;
  }
  return number;
}

struct KeyParams {
  int number = 0;
  Modifiers held = 0;
};

// CSI parameters of a key: its number, and after a ';' xterm's modifier.
// Nothing when the parameters are private (they begin with < = > ?),
// malformed or more than two.
std::optional<KeyParams> key_params(std::string_view params) {
  const std::size_t semicolon = params.find(';');
  const std::optional<int> number = small_number(params.substr(0, semicolon));
  if (!number) return std::nullopt;
  if (semicolon == std::string_view::npos) return KeyParams{*number, 0};
  const std::optional<int> modifier = small_number(params.substr(semicolon + 1));
  if (!modifier) return std::nullopt;
  return KeyParams{*number, xterm_modifiers(*modifier)};
}

// A key sequence at the front of the bytes, ESC included: used is 0 while it
// is unfinished, key null when the sequence stands for no key.
struct Sequence {
  std::size_t used = 0;
  const PcKey* key = nullptr;
  Modifiers held = 0;
};

// The key of a final letter; rxvt's small letters are the arrows with
// the modifier given.
Sequence letter_sequence(std::size_t used, char final, Modifiers held, Modifiers small_letter) {
  if (const std::size_t at = kRxvtArrowFinals.find(final); at != std::string_view::npos)
    return {used, letter_key(static_cast<char>('A' + at)), held | small_letter};
  return {used, letter_key(final), held};
}

bool in_range(char c, char low, char high) { return c >= low && c <= high; }

// ESC [ [ and a letter.
Sequence console_sequence(std::string_view bytes) {
  if (bytes.size() < 4) return {};
  const std::size_t f = kConsoleFunctionFinals.find(bytes[3]);
  if (f == std::string_view::npos) return {4, nullptr};
  return {4, &kFunctionKeys[f]};
}

// The key of ESC [ parameters final, used bytes long.
Sequence csi_key(std::string_view params, char final, std::size_t used) {
  const std::optional<KeyParams> p = key_params(params);
  if (!p) return {used, nullptr};
  if (const NumberFinal* f = number_final(final)) return {used, number_key(p->number), p->held | f->held};
  // A letter key carries no number, or 1 when a modifier follows; other
  // numbers are reports (a cursor position ends in R too).
  if (p->number > 1) return {used, nullptr};
  return letter_sequence(used, final, p->held, kShift);
}

// No key's sequence is this long: bytes that go on past it without an end
// are dropped, so that they never hold up the keys after them.
constexpr std::size_t kLongestSequence = 32;

// ESC [ parameters intermediates final.
Sequence csi_sequence(std::string_view bytes) {
  std::size_t i = 2;
  if (i < bytes.size() && bytes[i] == '[') return console_sequence(bytes);
  const std::size_t end = std::min(bytes.size(), kLongestSequence);
  while (i < end && in_range(bytes[i], 0x30, 0x3f)) ++i;
  const std::string_view params = bytes.substr(2, i - 2);
  // rxvt's Shift form ends in $, elsewhere an intermediate byte.
  if (i < end && bytes[i] == '$' && params.find(';') == std::string_view::npos)
    return csi_key(params, '$', i + 1);
  const std::size_t params_end = i;
  while (i < end && in_range(bytes[i], 0x20, 0x2f)) ++i;
  if (i == kLongestSequence) return {i, nullptr};
  if (i == bytes.size()) return {};
  const char final = bytes[i];
  // Another byte broke the sequence off: drop what came of it.
  if (!in_range(final, 0x40, 0x7e)) return {i, nullptr};
  if (i != params_end) return {i + 1, nullptr};
  return csi_key(params, final, i + 1);
}

// ESC O, optional modifier digits, letter.
Sequence ss3_sequence(std::string_view bytes) {
  std::size_t i = 2;
  const std::size_t end = std::min(bytes.size(), kLongestSequence);
  while (i < end && is_digit(bytes[i])) ++i;
  if (i == kLongestSequence) return {i, nullptr};
  if (i == bytes.size()) return {};
  const std::optional<int> modifier = small_number(bytes.substr(2, i - 2));
  if (!modifier) return {i + 1, nullptr};
  return letter_sequence(i + 1, bytes[i], xterm_modifiers(*modifier), kCtrl);
}

bool starts_sequence(char c) { return c == '[' || c == 'O'; }

Sequence key_sequence(std::string_view bytes) {
  return bytes[1] == '[' ? csi_sequence(bytes) : ss3_sequence(bytes);
}

DecodedKey unfinished(bool no_more_input) {
  if (no_more_input) return {1, ch(keys::kEscape)};
  return {};
}

DecodedKey sequence_key(std::string_view bytes, bool no_more_input) {
  const Sequence s = key_sequence(bytes);
  if (s.used == 0) return unfinished(no_more_input);
  if (s.key == nullptr) return {s.used, std::nullopt};
  return {s.used, with_modifiers(*s.key, s.held)};
}

// Escape and then a whole key sequence: Alt and that key (rxvt sends Alt+Up
// as ESC ESC [ A). Before anything else a second Escape is a key of its
// own (pressed twice).
DecodedKey alt_sequence_key(std::string_view bytes, bool no_more_input) {
  const std::string_view rest = bytes.substr(1);
  if (rest.size() == 1) return unfinished(no_more_input);
  if (!starts_sequence(rest[1])) return {1, ch(keys::kEscape)};
  const Sequence s = key_sequence(rest);
  if (s.used == 0) return unfinished(no_more_input);
  if (s.key == nullptr) return {1, ch(keys::kEscape)};
  return {1 + s.used, with_modifiers(*s.key, s.held | kAlt)};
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

unsigned char alt_scan_in_rows(char c) {
  if (const std::size_t at = kAltRowQ.find(c); at != std::string_view::npos)
    return static_cast<unsigned char>(16 + at);
  if (const std::size_t at = kAltRowA.find(c); at != std::string_view::npos)
    return static_cast<unsigned char>(30 + at);
  if (const std::size_t at = kAltRowZ.find(c); at != std::string_view::npos)
    return static_cast<unsigned char>(43 + at);
  if (const std::size_t at = kAltDigits.find(c); at != std::string_view::npos)
    return static_cast<unsigned char>(120 + at);
  return kNoPcScan;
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
  if (length == 0) return {2, ext(kNoPcScan)};
  for (std::size_t k = 2; k < length + 1; ++k) {
    if (k == bytes.size()) return no_more_input ? DecodedKey{k, ext(kNoPcScan)} : DecodedKey{};
    if ((static_cast<unsigned char>(bytes[k]) & 0xc0) != 0x80) return {k, ext(kNoPcScan)};
  }
  return {length + 1, ext(kNoPcScan)};
}

DecodedKey decode_escape(std::string_view bytes, bool no_more_input, KeyReader reader) {
  if (bytes.size() == 1) return unfinished(no_more_input);
  // Alt+[ and Alt+O begin sequences too: alone they are the Alt keys.
  const bool settled_alone = bytes.size() == 2 && no_more_input;
  if (starts_sequence(bytes[1]) && !settled_alone) return sequence_key(bytes, no_more_input);
  if (bytes[1] == kEsc && reader == KeyReader::kScreens) return alt_sequence_key(bytes, no_more_input);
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
