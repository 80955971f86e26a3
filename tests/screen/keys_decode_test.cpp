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
  while (!bytes.empty()) {
    const DecodedKey decoded = decode_key(bytes, true, reader);
    EXPECT_GT(decoded.used, 0u) << "no progress on a settled input";
    if (decoded.used == 0) break;
    if (decoded.key) found.push_back(*decoded.key);
    bytes.remove_prefix(decoded.used);
  }
  return found;
}

std::string describe(const std::vector<Key>& found) {
  std::string text;
  for (const Key& k : found)
    text += (k.extended ? "ext " : "ch ") + std::to_string(int(k.code)) + "; ";
  return text;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<Key> expected;
  KeyReader reader = KeyReader::kScreens;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyDecodeTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecodeTable, GivesThePcKeys) {
  const KeyCase& c = GetParam();
  const std::vector<Key> found = decode_all(c.bytes, c.reader);
  EXPECT_EQ(found, c.expected) << c.name << ": got " << describe(found);
}

std::string key_case_name(const ::testing::TestParamInfo<KeyCase>& info) {
  return info.param.name;
}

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

// xterm sends Shift, Alt and Ctrl as a second parameter; the PC key is the same.
INSTANTIATE_TEST_SUITE_P(
    Modified, KeyDecodeTable,
    ::testing::Values(KeyCase{"CtrlUp", "\x1b[1;5A", {ext(keys::kUp)}},
                      KeyCase{"ShiftEnd", "\x1b[1;2F", {ext(keys::kEnd)}},
                      KeyCase{"ShiftF1", "\x1b[1;2P", {ext(59)}},
                      KeyCase{"CtrlDelete", "\x1b[3;5~", {ext(keys::kDel)}},
                      KeyCase{"AltF12", "\x1b[24;3~", {ext(keys::kF12)}},
                      KeyCase{"Ss3ModifiedF2", "\x1bO2Q", {ext(60)}}),
    key_case_name);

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
        KeyCase{"EscapeThenArrow", "\x1b\x1b[A", {ch(keys::kEscape), ext(keys::kUp)}},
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
        KeyCase{"SequencesAsInTheScreens", "\x1b[Ax\x1bOP", {ext(keys::kUp), ch('x'), ext(59)},
                KeyReader::kTypedAheadLine}),
    key_case_name);

INSTANTIATE_TEST_SUITE_P(
    Unknown, KeyDecodeTable,
    ::testing::Values(
        KeyCase{"UnknownTildeNumber", "\x1b[99~x", {ch('x')}},
        KeyCase{"UnknownFinal", "\x1b[Zx", {ch('x')}},
        KeyCase{"CursorReportIsNoKey", "\x1b[12;40Rx", {ch('x')}},
        KeyCase{"PrivateParameters", "\x1b[?1;2cx", {ch('x')}},
        KeyCase{"WithIntermediate", "\x1b[1 qx", {ch('x')}},
        KeyCase{"UnknownSs3", "\x1bOzx", {ch('x')}},
        KeyCase{"BrokenOffByControl", "\x1b[1\r", {ch(keys::kEnter)}}),
    key_case_name);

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

TEST(KeyDecodeWaiting, UnfinishedSequencesWaitForMoreBytes) {
  for (std::string_view bytes : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1bO2", "\x1b[[",
                                 "\xc3", "\xe2\x96", "\x1b\xc3", "\x1b\xe2\x96"}) {
    const DecodedKey decoded = decode_key(bytes, false, KeyReader::kScreens);
    EXPECT_EQ(decoded.used, 0u) << "bytes of length " << bytes.size();
    EXPECT_FALSE(decoded.key);
  }
}

TEST(KeyDecodeWaiting, AnAltKeyNeedsNoWait) {
  const DecodedKey decoded = decode_key("\x1b" "5", false, KeyReader::kScreens);
  EXPECT_EQ(decoded.used, 2u);
  EXPECT_EQ(decoded.key, ext(124));
}

TEST(KeyDecodeWaiting, ACompleteSequenceNeedsNoWait) {
  const DecodedKey decoded = decode_key("\x1b[A\x1b", false, KeyReader::kScreens);
  EXPECT_EQ(decoded.used, 3u);
  EXPECT_EQ(decoded.key, ext(keys::kUp));
}

}  // namespace
}  // namespace pk::screen
