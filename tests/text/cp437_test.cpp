/*
 * Checks the conversions between CP437 bytes and UTF-8: single glyphs from a table, whole strings
 * in both directions, and a stream fed in pieces. The strict conversion gives nullopt for text it
 * cannot convert, while the lenient one still returns a string. The stream carries an unfinished
 * character over to the next feed, and finish ends the text.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

namespace pk::dos {
namespace {

struct GlyphCase {
  unsigned char code;
  std::string_view glyph;
};

class Cp437Glyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyph, IsTheCodePageCharacter) { EXPECT_EQ(text::cp437_glyph(GetParam().code), GetParam().glyph); }

INSTANTIATE_TEST_SUITE_P(Table, Cp437Glyph,
                         ::testing::Values(GlyphCase{0, " "}, GlyphCase{1, "☺"}, GlyphCase{2, "☻"},
                                           GlyphCase{3, "♥"}, GlyphCase{16, "►"}, GlyphCase{32, " "},
                                           GlyphCase{'A', "A"}, GlyphCase{127, "⌂"}, GlyphCase{129, "ü"},
                                           GlyphCase{154, "Ü"}, GlyphCase{196, "─"}, GlyphCase{219, "█"},
                                           GlyphCase{220, "▄"}, GlyphCase{223, "▀"}, GlyphCase{225, "ß"},
                                           GlyphCase{255, " "}));

TEST(Cp437Text, EveryCodeAboveControlsTravelsToUtf8AndBack) {
  std::string all;
  // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int code = 32; code < 256; ++code) {
    if (code != 127) all.push_back(static_cast<char>(code));
  }
  const std::string utf8 = text::cp437_to_utf8(all);
  // Without this, two conversions that merely return their input would pass the round trip.
  EXPECT_NE(utf8, all);
  EXPECT_EQ(text::utf8_to_cp437(utf8), all);
}

TEST(Cp437Text, ControlCodesPassUnchanged) {
  // In running text 0x01 stays a byte, although cp437_glyph(1) gives "☺".
  EXPECT_EQ(text::cp437_to_utf8("a\r\nb\x01"), "a\r\nb\x01");
}

TEST(Cp437Text, NamesConvertBothWays) {
  EXPECT_EQ(text::cp437_to_utf8("M\x81ller"), "Müller");
  EXPECT_EQ(text::utf8_to_cp437("Müller"), std::string("M\x81ller"));
}

TEST(Cp437Text, StrictConversionRefusesWhatCp437Lacks) {
  // Valid UTF-8, but one character without a CP437 code fails the whole string.
  EXPECT_EQ(text::utf8_to_cp437("price €"), std::nullopt);
  EXPECT_EQ(text::utf8_to_cp437("\xff\xfe"), std::nullopt);       // not UTF-8
  EXPECT_EQ(text::utf8_to_cp437("\xc3"), std::nullopt);           // cut short
}

TEST(Cp437Text, LenientConversionMarksMissingAndKeepsForeignBytes) {
  EXPECT_EQ(text::utf8_to_cp437_lenient("Müller €"), "M\x81ller ?");
  // Bytes that are no UTF-8 are taken as CP437 already.
  EXPECT_EQ(text::utf8_to_cp437_lenient("M\x81ller"), "M\x81ller");
}

TEST(Cp437Text, StreamKeepsACharacterSplitBetweenPieces) {
  text::Utf8ToCp437Stream stream;
  const std::string u = "ü";  // two bytes
  // "ü" is C3 BC in UTF-8: this piece ends after C3, so only "M" can come out yet. BC opens the
  // next piece and completes 0x81.
  std::string out = stream.feed("M" + u.substr(0, 1));
  EXPECT_EQ(out, "M");
  out += stream.feed(u.substr(1) + "ller");
  out += stream.finish();
  EXPECT_EQ(out, "M\x81ller");
}

TEST(Cp437Text, StreamEndingInsideACharacterKeepsItsBytes) {
  text::Utf8ToCp437Stream stream;
  // E2 94 begins a three-byte character such as "─" (E2 94 80).
  std::string out = stream.feed("a\xe2\x94");
  out += stream.finish();
  EXPECT_EQ(out, "a\xe2\x94");
}

}  // namespace
}  // namespace pk::dos
