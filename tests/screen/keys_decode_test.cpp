/*
 * Checks decode_key, which turns the bytes a terminal sends into PC keys, mostly through tables
 * that pair a byte string with the keys it must give. Every table row runs through decode_all,
 * which calls the decoder with its second argument true and drops the bytes reported as used until
 * none are left. Rows are read as KeyReader::kScreens unless they name kTypedAheadLine, because
 * the two readers take Escape before further text differently. The tests at the end call
 * decode_key directly with that argument false, and check when it asks for more bytes by using
 * none and when it must answer at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keys_decode.h"

namespace pk::screen {
namespace {

using keys::ch;
using keys::ext;

// Decodes every byte, as when the Escape wait has passed with nothing more.
std::vector<Key> decode_all(std::string_view bytes, KeyReader reader) {
  std::vector<Key> found;
  // Each pass yields at most one key and removes the bytes it came from, so "a\x1b[Bb" needs at
  // least three passes to give 'a', Down and 'b' in that order.
  while (!bytes.empty()) {
    const DecodedKey decoded = decode_key(bytes, true, reader);
    EXPECT_GT(decoded.used, 0u) << "no progress on a settled input";
    // EXPECT_GT records a failure but lets the function go on. Without this break a decoder that
    // used nothing would be handed the same bytes forever.
    if (decoded.used == 0) break;
    // Bytes can be used up without giving a key, as when an unknown sequence is dropped. That is
    // progress and no failure, so the loop simply goes on behind them.
    if (decoded.key) found.push_back(*decoded.key);
    // Only the view moves forward. The bytes belong to the caller's string, which must outlive the
    // call.
    bytes.remove_prefix(decoded.used);
  }
  return found;
}

// Spells the keys out for the failure message. Codes go through int, so control characters come
// out as readable numbers: ext(59) followed by ch('x') gives "ext 59; ch 120; ".
std::string describe(const std::vector<Key>& found) {
  std::string text;
  for (const Key& k : found)
    text += (k.extended ? "ext " : "ch ") + std::to_string(int(k.code)) + "; ";
  return text;
}

// One table row. The reader comes last and has a default, so rows for the screens leave it out and
// only rows for a typed-ahead line have to name it.
struct KeyCase {
  const char* name;
  // A row that gives a plain literal has it converted up to its first NUL. A NUL byte therefore
  // has to be built with a length, as the NulIsCtrlAt row does with std::string(1, '\0').
  std::string bytes;
  std::vector<Key> expected;
  KeyReader reader = KeyReader::kScreens;
};

// GoogleTest finds this overload by the argument's type and shows the row by name. Otherwise it
// would fall back to a dump of the struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own. Each instantiation below has its own prefix, so a row name need only
// be unique within its table: CtrlUp and AltF1 each stand in two of them.
class KeyDecodeTable : public ::testing::TestWithParam<KeyCase> {};

// Compares the whole vector, so a missing key, a surplus key or a wrong order fails as surely as a
// wrong code.
TEST_P(KeyDecodeTable, GivesThePcKeys) {
  const KeyCase& c = GetParam();
  const std::vector<Key> found = decode_all(c.bytes, c.reader);
  EXPECT_EQ(found, c.expected) << c.name << ": got " << describe(found);
}

// The row name becomes part of the test's name, so it may hold only letters, digits and
// underscores, and must not repeat within one table. A duplicate or a blank in it makes GoogleTest
// reject the suite when the program starts.
std::string key_case_name(const ::testing::TestParamInfo<KeyCase>& info) {
  return info.param.name;
}

// One key arrives in several spellings, depending on the terminal and its mode, and all must end
// in the same code. Home alone has four here: ESC [ H, ESC O H, ESC [ 1 ~ and ESC [ 7 ~.
INSTANTIATE_TEST_SUITE_P(
    Cursor, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"CsiUp", "\x1b[A", {ext(keys::kUp)}},
        KeyCase{"CsiDown", "\x1b[B", {ext(keys::kDown)}},
        KeyCase{"CsiRight", "\x1b[C", {ext(keys::kRight)}},
        KeyCase{"CsiLeft", "\x1b[D", {ext(keys::kLeft)}},
        KeyCase{"Ss3Up", "\x1bOA", {ext(keys::kUp)}},
        KeyCase{"Ss3Down", "\x1bOB", {ext(keys::kDown)}},
        KeyCase{"Ss3Right", "\x1bOC", {ext(keys::kRight)}},
        KeyCase{"Ss3Left", "\x1bOD", {ext(keys::kLeft)}},
        KeyCase{"CsiHome", "\x1b[H", {ext(keys::kHome)}},
        KeyCase{"CsiEnd", "\x1b[F", {ext(keys::kEnd)}},
        KeyCase{"Ss3Home", "\x1bOH", {ext(keys::kHome)}},
        KeyCase{"Ss3End", "\x1bOF", {ext(keys::kEnd)}},
        KeyCase{"VtHome1", "\x1b[1~", {ext(keys::kHome)}},
        KeyCase{"VtEnd4", "\x1b[4~", {ext(keys::kEnd)}},
        KeyCase{"RxvtHome7", "\x1b[7~", {ext(keys::kHome)}},
        KeyCase{"RxvtEnd8", "\x1b[8~", {ext(keys::kEnd)}},
        KeyCase{"Insert", "\x1b[2~", {ext(keys::kIns)}},
        KeyCase{"Delete", "\x1b[3~", {ext(keys::kDel)}},
        KeyCase{"PageUp", "\x1b[5~", {ext(keys::kPgUp)}},
        KeyCase{"PageDown", "\x1b[6~", {ext(keys::kPgDn)}}),
    key_case_name);

// The PC codes for F1 to F10 run on from 59 to 68, but the numbers before ~ have gaps: 16 and 22
// are not used. A single offset would therefore go wrong, since 11 gives 59 and 15 gives 63, but
// 17 gives 64 and 21 gives 68. In the console form the second [ does not end the sequence; the
// letter behind it has to be taken too, so A gives 59 and E gives 63.
INSTANTIATE_TEST_SUITE_P(
    Function, KeyDecodeTable,
    ::testing::Values(KeyCase{"Ss3F1", "\x1bOP", {ext(59)}}, KeyCase{"Ss3F2", "\x1bOQ", {ext(60)}},
                      KeyCase{"Ss3F3", "\x1bOR", {ext(61)}}, KeyCase{"Ss3F4", "\x1bOS", {ext(62)}},
                      KeyCase{"VtF1", "\x1b[11~", {ext(59)}},
                      KeyCase{"VtF4", "\x1b[14~", {ext(62)}},
                      KeyCase{"F5", "\x1b[15~", {ext(63)}}, KeyCase{"F6", "\x1b[17~", {ext(64)}},
                      KeyCase{"F7", "\x1b[18~", {ext(65)}}, KeyCase{"F8", "\x1b[19~", {ext(66)}},
                      KeyCase{"F9", "\x1b[20~", {ext(67)}}, KeyCase{"F10", "\x1b[21~", {ext(68)}},
                      KeyCase{"F11", "\x1b[23~", {ext(keys::kF11)}},
                      KeyCase{"F12", "\x1b[24~", {ext(keys::kF12)}},
                      KeyCase{"ConsoleF1", "\x1b[[A", {ext(59)}},
                      KeyCase{"ConsoleF5", "\x1b[[E", {ext(63)}}),
    key_case_name);

// xterm sends Shift, Alt and Ctrl as a second parameter, 1 and the bits
// Shift 1, Alt 2, Ctrl 4: each gives the PC's code for the key so held.
// Shift leaves the cursor and editing keys as they are.
INSTANTIATE_TEST_SUITE_P(
    Modified, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"CtrlUp", "\x1b[1;5A", {ext(141)}}, KeyCase{"CtrlDown", "\x1b[1;5B", {ext(145)}},
        KeyCase{"CtrlLeft", "\x1b[1;5D", {ext(115)}}, KeyCase{"CtrlRight", "\x1b[1;5C", {ext(116)}},
        KeyCase{"AltUp", "\x1b[1;3A", {ext(152)}}, KeyCase{"AltDown", "\x1b[1;3B", {ext(160)}},
        KeyCase{"AltLeft", "\x1b[1;3D", {ext(155)}}, KeyCase{"AltRight", "\x1b[1;3C", {ext(157)}},
        KeyCase{"ShiftUp", "\x1b[1;2A", {ext(keys::kUp)}},
        KeyCase{"ShiftLeft", "\x1b[1;2D", {ext(keys::kLeft)}},
        KeyCase{"CtrlHome", "\x1b[1;5H", {ext(119)}}, KeyCase{"CtrlEnd", "\x1b[1;5F", {ext(117)}},
        KeyCase{"AltHome", "\x1b[1;3H", {ext(151)}}, KeyCase{"AltEnd", "\x1b[1;3F", {ext(159)}},
        KeyCase{"ShiftHome", "\x1b[1;2H", {ext(keys::kHome)}},
        KeyCase{"ShiftEnd", "\x1b[1;2F", {ext(keys::kEnd)}},
        KeyCase{"CtrlHomeAsNumber", "\x1b[1;5~", {ext(119)}},
        KeyCase{"CtrlEndAsNumber", "\x1b[8;5~", {ext(117)}},
        KeyCase{"CtrlPageUp", "\x1b[5;5~", {ext(132)}}, KeyCase{"CtrlPageDown", "\x1b[6;5~", {ext(118)}},
        KeyCase{"AltPageUp", "\x1b[5;3~", {ext(153)}}, KeyCase{"AltPageDown", "\x1b[6;3~", {ext(161)}},
        KeyCase{"ShiftPageDown", "\x1b[6;2~", {ext(keys::kPgDn)}},
        KeyCase{"CtrlInsert", "\x1b[2;5~", {ext(146)}}, KeyCase{"AltInsert", "\x1b[2;3~", {ext(162)}},
        KeyCase{"CtrlDelete", "\x1b[3;5~", {ext(147)}}, KeyCase{"AltDelete", "\x1b[3;3~", {ext(163)}},
        KeyCase{"ShiftDelete", "\x1b[3;2~", {ext(keys::kDel)}},
        KeyCase{"ModifierOneIsNone", "\x1b[1;1B", {ext(keys::kDown)}},
        KeyCase{"ShiftTab", "\x1b[Z", {ext(15)}}),
    key_case_name);

// The function keys as the PC BIOS gives them: Shift+F1-F10 84-93,
// Ctrl+F1-F10 94-103, Alt+F1-F10 104-113, F11 and F12 135-140.
INSTANTIATE_TEST_SUITE_P(
    ModifiedFunction, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"ShiftF1", "\x1b[1;2P", {ext(84)}}, KeyCase{"CtrlF1", "\x1b[1;5P", {ext(94)}},
        KeyCase{"AltF1", "\x1b[1;3P", {ext(104)}}, KeyCase{"CtrlF4", "\x1b[1;5S", {ext(97)}},
        KeyCase{"VtShiftF1", "\x1b[11;2~", {ext(84)}}, KeyCase{"ShiftF5", "\x1b[15;2~", {ext(88)}},
        KeyCase{"CtrlF6", "\x1b[17;5~", {ext(99)}}, KeyCase{"AltF9", "\x1b[20;3~", {ext(112)}},
        KeyCase{"ShiftF10", "\x1b[21;2~", {ext(93)}}, KeyCase{"CtrlF10", "\x1b[21;5~", {ext(103)}},
        KeyCase{"AltF10", "\x1b[21;3~", {ext(113)}},
        KeyCase{"ShiftF11", "\x1b[23;2~", {ext(135)}}, KeyCase{"ShiftF12", "\x1b[24;2~", {ext(136)}},
        KeyCase{"CtrlF11", "\x1b[23;5~", {ext(137)}}, KeyCase{"CtrlF12", "\x1b[24;5~", {ext(138)}},
        KeyCase{"AltF11", "\x1b[23;3~", {ext(139)}}, KeyCase{"AltF12", "\x1b[24;3~", {ext(140)}},
        KeyCase{"Ss3ModifiedF2", "\x1bO2Q", {ext(85)}}, KeyCase{"Ss3ModifiedUp", "\x1bO5A", {ext(141)}}),
    key_case_name);

// Modifiers together: the PC looks at Alt first, then Ctrl, then Shift. A
// modifier the PC keyboard has not (Meta, Super) makes a key of its own.
INSTANTIATE_TEST_SUITE_P(
    ModifiersTogether, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"CtrlShiftUp", "\x1b[1;6A", {ext(141)}}, KeyCase{"AltShiftDown", "\x1b[1;4B", {ext(160)}},
        KeyCase{"CtrlAltEnd", "\x1b[1;7F", {ext(159)}}, KeyCase{"CtrlAltShiftF1", "\x1b[1;8P", {ext(104)}},
        KeyCase{"CtrlShiftF12", "\x1b[24;6~", {ext(138)}}, KeyCase{"CtrlShiftTab", "\x1b[1;6Z", {ext(148)}},
        KeyCase{"MetaDown", "\x1b[1;9B", {ext(0)}}, KeyCase{"MetaCtrlHome", "\x1b[1;13H", {ext(0)}},
        KeyCase{"SuperF5", "\x1b[15;9~", {ext(0)}}, KeyCase{"HigherBitsUp", "\x1b[1;17A", {ext(0)}},
        KeyCase{"ThenText", "\x1b[1;5Bx", {ext(145), ch('x')}}),
    key_case_name);

// rxvt: Shift+arrows ESC [ a-d, Ctrl+arrows ESC O a-d, the editing and
// function keys ending in ^ (Ctrl), $ (Shift) or @ (both), and Alt as
// Escape before the whole sequence.
INSTANTIATE_TEST_SUITE_P(
    Rxvt, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"ShiftUp", "\x1b[a", {ext(keys::kUp)}}, KeyCase{"ShiftDown", "\x1b[b", {ext(keys::kDown)}},
        KeyCase{"ShiftRight", "\x1b[c", {ext(keys::kRight)}}, KeyCase{"ShiftLeft", "\x1b[d", {ext(keys::kLeft)}},
        KeyCase{"CtrlUp", "\x1bOa", {ext(141)}}, KeyCase{"CtrlDown", "\x1bOb", {ext(145)}},
        KeyCase{"CtrlRight", "\x1bOc", {ext(116)}}, KeyCase{"CtrlLeft", "\x1bOd", {ext(115)}},
        KeyCase{"CtrlInsert", "\x1b[2^", {ext(146)}}, KeyCase{"CtrlHome", "\x1b[7^", {ext(119)}},
        KeyCase{"CtrlEnd", "\x1b[8^", {ext(117)}}, KeyCase{"CtrlPageDown", "\x1b[6^", {ext(118)}},
        KeyCase{"CtrlF1", "\x1b[11^", {ext(94)}}, KeyCase{"CtrlShiftDelete", "\x1b[3@", {ext(147)}},
        KeyCase{"ShiftPageUp", "\x1b[5$", {ext(keys::kPgUp)}}, KeyCase{"ShiftHome", "\x1b[7$", {ext(keys::kHome)}},
        KeyCase{"ShiftFormThenText", "\x1b[5$x", {ext(keys::kPgUp), ch('x')}},
        KeyCase{"AltUp", "\x1b\x1b[A", {ext(152)}}, KeyCase{"AltDown", "\x1b\x1bOB", {ext(160)}},
        KeyCase{"AltHome", "\x1b\x1b[7~", {ext(151)}}, KeyCase{"AltF1", "\x1b\x1bOP", {ext(104)}},
        KeyCase{"AltCtrlUp", "\x1b\x1bOa", {ext(152)}}, KeyCase{"AltShiftPageUp", "\x1b\x1b[5$", {ext(153)}},
        KeyCase{"AltXtermCtrlDown", "\x1b\x1b[1;5B", {ext(160)}},
        KeyCase{"AltArrowThenText", "\x1b\x1b[Ax", {ext(152), ch('x')}},
        KeyCase{"EscapeThenAltArrow", "\x1b\x1b\x1b[A", {ch(keys::kEscape), ext(152)}},
        KeyCase{"EscapeThenAltLetter", "\x1b\x1bx", {ch(keys::kEscape), ext(45)}},
        KeyCase{"EscapeThenUnknownSequence", "\x1b\x1b[99~x", {ch(keys::kEscape), ch('x')}},
        KeyCase{"EscapeThenAltBracketAlone", "\x1b\x1b[", {ch(keys::kEscape), ext(26)}}),
    key_case_name);

// Bytes outside any sequence, and what becomes of an Escape that leads nowhere. Return and line
// feed both count as Enter, and 0x7f and 0x08 both as Backspace. NUL has no character key and
// becomes extended code 3. As decode_all says that nothing more will come, "\x1b[1;" falls apart
// into Escape and three typed characters, whereas "\x1b[" alone is an Alt key in the next table.
INSTANTIATE_TEST_SUITE_P(
    Plain, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"Digits", "15", {ch('1'), ch('5')}},
        KeyCase{"LettersKeepCase", "aZ", {ch('a'), ch('Z')}},
        KeyCase{"CarriageReturnIsEnter", "\r", {ch(keys::kEnter)}},
        KeyCase{"LineFeedIsEnter", "\n", {ch(keys::kEnter)}},
        KeyCase{"DeleteByteIsBackspace", "\x7f", {ch(keys::kBackspace)}},
        KeyCase{"CtrlHIsBackspace", "\b", {ch(keys::kBackspace)}},
        KeyCase{"CtrlCIsAKey", "\x03", {ch(3)}},
        KeyCase{"Tab", "\t", {ch(keys::kTab)}},
        KeyCase{"NulIsCtrlAt", std::string(1, '\0'), {ext(3)}},
        KeyCase{"LoneEscape", "\x1b", {ch(keys::kEscape)}},
        KeyCase{"UnfinishedSequenceSettles", "\x1b[1;", {ch(keys::kEscape), ch('['), ch('1'), ch(';')}},
        KeyCase{"SequenceAmongText", "a\x1b[Bb", {ch('a'), ext(keys::kDown), ch('b')}}),
    key_case_name);

// A terminal sends Alt+key as Escape followed by the key: one extended key,
// the PC's scan code of the key that carries the character.
INSTANTIATE_TEST_SUITE_P(
    Alt, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"AltDigit", "\x1b" "5", {ext(124)}},
        KeyCase{"AltOne", "\x1b" "1", {ext(120)}},
        KeyCase{"AltZero", "\x1b" "0", {ext(129)}},
        KeyCase{"AltLetter", "\x1bx", {ext(45)}},
        KeyCase{"AltCapitalIsTheSameKey", "\x1b" "C", {ext(46)}},
        KeyCase{"AltQ", "\x1bq", {ext(16)}},
        KeyCase{"AltM", "\x1bm", {ext(50)}},
        KeyCase{"AltShiftedDigit", "\x1b!", {ext(120)}},
        KeyCase{"AltPunctuation", "\x1b/", {ext(53)}},
        KeyCase{"AltBackslash", "\x1b\\", {ext(43)}},
        KeyCase{"AltEnter", "\x1b\r", {ext(28)}},
        KeyCase{"AltBackspace", "\x1b\x7f", {ext(14)}},
        KeyCase{"AltTab", "\x1b\t", {ext(165)}},
        KeyCase{"AltSpace", "\x1b ", {ext(57)}},
        KeyCase{"CtrlAltLetter", "\x1b\x03", {ext(46)}},
        KeyCase{"AltOpenBracketAlone", "\x1b[", {ext(26)}},
        KeyCase{"AltCapitalOAlone", "\x1bO", {ext(24)}},
        KeyCase{"AltNonAsciiIsOneKey", "\x1b\xc3\xbc", {ext(0)}},
        KeyCase{"AltBrokenUtf8", "\x1b\xc3" "a", {ext(0), ch('a')}},
        KeyCase{"AltKeysInARow", "\x1b" "5\x1b" "3\x1bx", {ext(124), ext(122), ext(45)}},
        // Keys typed ahead while the program was busy come in one read: in
        // the screens Escape and a character are an Alt key all the same.
        KeyCase{"AltKeyThenAnyKey", "\x1b" "5x", {ext(124), ch('x')}},
        KeyCase{"AltKeyThenTypedText", "\x1b" "5\x1b" "3x", {ext(124), ext(122), ch('x')}},
        KeyCase{"AltLetterThenTypedText", "\x1b" "DIR\r", {ext(32), ch('I'), ch('R'), ch(keys::kEnter)}},
        KeyCase{"AltNonAsciiThenText", "\x1b\xc3\xbc" "a", {ext(0), ch('a')}},
        KeyCase{"EscapeTwice", "\x1b\x1b", {ch(keys::kEscape), ch(keys::kEscape)}},
        KeyCase{"TextThenAlt", "ab\x1b" "c", {ch('a'), ch('b'), ext(46)}}),
    key_case_name);

// A line typed ahead for the prompt: a terminal sends an Alt key whole in
// one write, so Escape with more text after the pair at once is a key of its
// own, and cancels the line.
INSTANTIATE_TEST_SUITE_P(
    TypedAheadLine, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"EscapeThenTypedText", "\x1b" "DIR\r",
                {ch(keys::kEscape), ch('D'), ch('I'), ch('R'), ch(keys::kEnter)},
                KeyReader::kTypedAheadLine},
        KeyCase{"AltKeyThenTypedText", "\x1b" "5\x1b" "3x", {ext(124), ch(keys::kEscape), ch('3'), ch('x')},
                KeyReader::kTypedAheadLine},
        KeyCase{"EscapeThenNonAsciiText", "\x1b\xc3\xbc" "a", {ch(keys::kEscape), ch(0x81), ch('a')},
                KeyReader::kTypedAheadLine},
        KeyCase{"AltKeyAtTheEnd", "ab\x1b" "5", {ch('a'), ch('b'), ext(124)}, KeyReader::kTypedAheadLine},
        KeyCase{"AltKeysInARow", "\x1b" "5\x1b" "3\x1bx", {ext(124), ext(122), ext(45)},
                KeyReader::kTypedAheadLine},
        KeyCase{"EscapeTwice", "\x1b\x1b", {ch(keys::kEscape), ch(keys::kEscape)},
                KeyReader::kTypedAheadLine},
        KeyCase{"SequencesAsInTheScreens", "\x1b[Ax\x1bOP\x1b[1;5B", {ext(keys::kUp), ch('x'), ext(59), ext(145)},
                KeyReader::kTypedAheadLine},
        KeyCase{"EscapeThenArrow", "\x1b\x1b[A", {ch(keys::kEscape), ext(keys::kUp)}, KeyReader::kTypedAheadLine}),
    key_case_name);

// A complete sequence with no PC key must vanish whole. The x behind it shows where the decoder
// stopped: stopping early would let the rest, such as "99~", through as typed characters, and
// stopping late would swallow the x. Similar forms must not be mixed up: ESC O R is F3, but ESC [
// 12;40R is no key. Modifier 1000 is dropped, while 17 in the table above still gives ext(0). In
// BrokenOffByControl the control byte ends the sequence and still counts as a key itself.
INSTANTIATE_TEST_SUITE_P(
    Unknown, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"UnknownTildeNumber", "\x1b[99~x", {ch('x')}},
        KeyCase{"UnknownFinal", "\x1b[Yx", {ch('x')}},
        KeyCase{"ThreeParameters", "\x1b[27;5;13~x", {ch('x')}},
        KeyCase{"MalformedModifier", "\x1b[1;5:1Ax", {ch('x')}},
        KeyCase{"ModifierOutOfRange", "\x1b[1;1000Ax", {ch('x')}},
        KeyCase{"UnknownRxvtForm", "\x1b[99^x", {ch('x')}},
        KeyCase{"CursorReportIsNoKey", "\x1b[12;40Rx", {ch('x')}},
        KeyCase{"PrivateParameters", "\x1b[?1;2cx", {ch('x')}},
        KeyCase{"WithIntermediate", "\x1b[1 qx", {ch('x')}},
        KeyCase{"UnknownSs3", "\x1bOzx", {ch('x')}},
        KeyCase{"BrokenOffByControl", "\x1b[1\r", {ch(keys::kEnter)}}),
    key_case_name);

// A UTF-8 character becomes the one CP437 code that shows it: C3 BC is U+00FC and gives 0x81, E2
// 96 88 is U+2588 and gives 219. A character without such a code is used up whole and gives no
// key. After a lead byte without its continuation only the broken part is dropped, so the 'a'
// behind it survives. E2 96 gives nothing here because the input is settled; the waiting test
// below expects the same two bytes to be kept.
INSTANTIATE_TEST_SUITE_P(
    Utf8, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"LatinLetter", "\xc3\xbc", {ch(0x81)}},  // u umlaut
        KeyCase{"BoxDrawing", "\xe2\x96\x88", {ch(219)}},  // full block
        KeyCase{"Greek", "\xce\xb1", {ch(224)}},  // alpha
        KeyCase{"MissingFromCp437", "\xe2\x82\xac" "a", {ch('a')}},  // euro sign
        KeyCase{"StrayContinuation", "\x80" "a", {ch('a')}},
        KeyCase{"BrokenOff", "\xc3" "a", {ch('a')}},
        KeyCase{"CutShortAtEnd", "\xe2\x96", {}}),
    key_case_name);

// Using no bytes and giving no key is how the decoder asks for more input. Each string here is the
// beginning of something longer: "\x1b[1;5" needs only an A to become Ctrl+Up. Answering too early
// would break such a key in two whenever its bytes arrive in separate reads.
TEST(KeyDecodeWaiting, UnfinishedSequencesWaitForMoreBytes) {
  for (std::string_view bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1bO2", "\x1b[[",
                                 "\xc3", "\xe2\x96", "\x1b\xc3", "\x1b\xe2\x96", "\x1b\x1b",
                                 "\x1b\x1b[", "\x1b\x1b[1;", "\x1b\x1bO"}) {
    // With false the caller has not yet waited for the rest. With true the same "\x1b[" is Alt and
    // the bracket key, as the Alt table has it.
    const DecodedKey decoded = decode_key(bytes, false, KeyReader::kScreens);
    EXPECT_EQ(decoded.used, 0u) << "bytes of length " << bytes.size();
    EXPECT_FALSE(decoded.key);
  }
}

// Parameters that never end are no key: the decoder stops waiting for them
// after a length that no key's sequence reaches, whoever reads the keys.
TEST(KeyDecodeWaiting, ASequenceThatNeverEndsIsDroppedAtABound) {
  // Long enough that every input below exceeds 100 bytes, well past the bound of 64 that is
  // checked.
  const std::string digits(100, '1');
  for (const std::string& bytes :
       {"\x1b[" + digits, "\x1b[1;" + digits, "\x1bO" + digits, "\x1b[1" + std::string(100, ' '),
        "\x1b\x1b[" + digits}) {
    // The bound must hold for both readers, as either would otherwise wait forever on such input.
    for (KeyReader reader : {KeyReader::kScreens, KeyReader::kTypedAheadLine}) {
      const DecodedKey decoded = decode_key(bytes, false, reader);
      // More than zero means that the decoder has stopped asking for bytes.
      EXPECT_GT(decoded.used, 0u) << bytes.substr(0, 4);
      // Fewer than 64 of the 102 or more bytes shows that it gave up at a limit of its own and did
      // not just run to the end of the input.
      EXPECT_LT(decoded.used, 64u) << bytes.substr(0, 4);
    }
  }
}

// Escape and a digit can't begin a longer sequence, so the pair is a key at once even though the
// input is not settled. Escape followed by [ or O has to wait, since those begin sequences.
TEST(KeyDecodeWaiting, AnAltKeyNeedsNoWait) {
  const DecodedKey decoded = decode_key("\x1b" "5", false, KeyReader::kScreens);
  EXPECT_EQ(decoded.used, 2u);
  EXPECT_EQ(decoded.key, ext(124));
}

// Only the three bytes of the arrow are used. The Escape behind them may begin the next key, so it
// must stay with the caller and must not hold up the finished one.
TEST(KeyDecodeWaiting, ACompleteSequenceNeedsNoWait) {
  const DecodedKey decoded = decode_key("\x1b[A\x1b", false, KeyReader::kScreens);
  EXPECT_EQ(decoded.used, 3u);
  EXPECT_EQ(decoded.key, ext(keys::kUp));
}

}  // namespace
}  // namespace pk::screen
