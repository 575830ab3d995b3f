// Code page 437 both ways, and the text screen's font indexed by it.
#include "pc/code_page_437.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "pc/text_font.hpp"

namespace {

TEST(CodePage437, EveryPrintableCodeComesBackFromItsUtf8) {
  for (unsigned code = 0x20; code <= 0xFF; ++code) {
    if (code == 0x7F) continue;
    const std::string byte(1, static_cast<char>(code));
    EXPECT_EQ(pc::code_page_437_from_utf8(pc::utf8_from_code_page_437(byte)), byte) << "code " << code;
  }
}

TEST(CodePage437, NamesBecomeUtf8) {
  EXPECT_EQ(pc::utf8_from_code_page_437("caf\x82.rvx"), "caf\xC3\xA9.rvx");
  EXPECT_EQ(pc::utf8_from_code_page_437("stra\xE1"
                                        "e"),
            "stra\xC3\x9F"
            "e");
  EXPECT_EQ(pc::utf8_from_code_page_437("\xB0\xDB"), "\xE2\x96\x91\xE2\x96\x88");  // ░ █
}

using Glyph = std::array<std::uint8_t, 16>;
Glyph glyph(unsigned code) {
  Glyph g{};
  std::copy(std::begin(pc::text_font_glyphs[code]), std::end(pc::text_font_glyphs[code]), g.begin());
  return g;
}

// The cells hold code page 437 codes, so the font must be in that order, whatever order the
// console font keeps its glyphs in.
TEST(TextFont, GlyphsAreInCodePage437Order) {
  Glyph full{};
  full.fill(0xFF);
  EXPECT_EQ(glyph(0xDB), full);  // █, where Latin-1 has Û
  EXPECT_EQ(glyph(0x00), glyph(' '));
  EXPECT_NE(glyph(0x82), glyph('e'));   // é has its accent
  EXPECT_NE(glyph(0x82), glyph(0xE9));  // and is not Θ, code E9h
  EXPECT_NE(glyph(0xE1), glyph(' '));   // ß
  // é is e with an accent above: the same lower rows.
  const Glyph e_acute = glyph(0x82), e = glyph('e');
  EXPECT_TRUE(std::equal(e_acute.begin() + 5, e_acute.end(), e.begin() + 5));
}

}  // namespace
