// The display colours, nearest-colour mapping, colour-table remapping and dithering.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "pixprep/rendering/colour_mapping.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/rendering/perceptual_colour.hpp"

namespace {

using pixprep::Rgb;

// The fixed display palette's colours in its own order, as a 16-colour screen shows them.
constexpr std::array<Rgb, 16> expected_colours = {{
    {0x00, 0x00, 0x00},
    {0xAA, 0x00, 0x00},
    {0x00, 0xAA, 0x00},
    {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA},
    {0xAA, 0x00, 0xAA},
    {0x00, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0xAA, 0xAA, 0xAA},
    {0xFF, 0x55, 0x55},
    {0x55, 0xFF, 0x55},
    {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF},
    {0xFF, 0x55, 0xFF},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

// The sum is an int, so the clamp acts before the narrowing: 0x00 nudged by -30 stays 0 and does
// not wrap to 226, and 0xFF nudged by 30 stays 255.
std::uint8_t nudge(std::uint8_t channel, int by) { return static_cast<std::uint8_t>(std::clamp(channel + by, 0, 255)); }

TEST(DisplayColours, AreTheFixedPaletteInItsOrder) {
  // The tests below use positions in expected_colours as the indexes they expect, so a palette in
  // another order would break their answers too.
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(pixprep::display_colours()[i], expected_colours[i]) << "index " << i;
}

TEST(NearestDisplayIndex, EveryDisplayColourMapsToItselfAndKeepsItsIndexWhenSlightlyOff) {
  for (std::uint8_t i = 0; i < 16; ++i) {
    const Rgb c = expected_colours[i];
    EXPECT_EQ(pixprep::nearest_display_index(c), i);
    EXPECT_EQ(pixprep::colour_distance(c, c), 0u);
    // Green moves against red and blue, so the balance of the channels shifts and not just the
    // brightness. Brown (170, 85, 0) becomes (200, 55, 30) for 30 and (140, 115, 0) for -30, where
    // blue is already at its floor.
    for (int by : {-30, 30}) {
      const Rgb off{nudge(c.r, by), nudge(c.g, -by), nudge(c.b, by)};
      EXPECT_EQ(pixprep::nearest_display_index(off), i) << "index " << int(i) << " nudged by " << by;
    }
  }
}

TEST(NearestDisplayIndex, InBetweenColoursGoWhereTheEyePutsThem) {
  // Channel by channel this is 42, 21 and 0 away from brown, but 43, 21 and 85 away from dark
  // grey.
  EXPECT_EQ(pixprep::nearest_display_index({0x80, 0x40, 0x00}), 3);   // a dark orange: brown
  EXPECT_EQ(pixprep::nearest_display_index({0xC0, 0xC0, 0xC0}), 8);   // silver: light grey
  EXPECT_EQ(pixprep::nearest_display_index({0x20, 0x20, 0x20}), 0);   // near black
  EXPECT_EQ(pixprep::nearest_display_index({0xFF, 0xE0, 0x20}), 11);  // golden: yellow
  EXPECT_EQ(pixprep::nearest_display_index({0x10, 0x20, 0xB8}), 4);   // navy: blue
}

TEST(NearestPerceptualIndex, EveryDisplayColourMapsToItselfAndKeepsItsIndexWhenSlightlyOff) {
  for (std::uint8_t i = 0; i < 16; ++i) {
    const Rgb c = expected_colours[i];
    EXPECT_EQ(pixprep::nearest_perceptual_index(c), i);
    // The perceptual mapping is held to smaller steps than the 30 used above: brown becomes (182,
    // 73, 12) for 12.
    for (int by : {-12, 12}) {
      const Rgb off{nudge(c.r, by), nudge(c.g, -by), nudge(c.b, by)};
      EXPECT_EQ(pixprep::nearest_perceptual_index(off), i) << "index " << int(i) << " nudged by " << by;
    }
  }
}

TEST(NearestPerceptualIndex, DarkSaturatedColoursKeepTheirHueAndGreysStayGrey) {
  struct Case {
    Rgb colour;
    std::uint8_t index;
  };
  // The dark rows are where plain RGB distance goes astray. For (33, 32, 95) the squared distance
  // to dark grey is 5613 and to blue 7738, so an unweighted comparison would choose 7, not 4.
  const Case cases[] = {
      {{33, 32, 95}, 4},         // the dark navy of a robe: blue, not grey or black
      {{100, 50, 0}, 3},         // a dark orange: brown
      {{80, 0, 80}, 5},          // a dark purple: magenta
      {{0x80, 0x40, 0x00}, 3},   // brown
      {{0xC0, 0xC0, 0xC0}, 8},   // silver: light grey
      {{0x10, 0x10, 0x10}, 0},   // near black
      {{0x60, 0x60, 0x60}, 7},   // dark grey
      {{0x60, 0x60, 0x70}, 7},   // a bluish grey stays grey
      {{0xFF, 0xE0, 0x20}, 11},  // golden: yellow
      {{0x10, 0x20, 0xB8}, 4},   // navy: blue
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixprep::nearest_perceptual_index(c.colour), c.index)
        << int(c.colour.r) << ", " << int(c.colour.g) << ", " << int(c.colour.b);
}

// The colour tables of the same eight colours as netpbm's ppmtobmp and ImageMagick wrote them.
TEST(RemapTable, PutsAnotherToolsColourTableIntoDisplayOrder) {
  // clang-format off
  const std::vector<Rgb> ppmtobmp_order = {{0, 0, 0},       {0, 0, 0xAA},   {0xAA, 0x55, 0},  {0x55, 0x55, 0x55},
                                           // clang-format on
                                           {0, 0xAA, 0xAA},
                                           {0xFF, 0x55, 0x55},
                                           {0xFF, 0xFF, 0x55},
                                           {0xFF, 0xFF, 0xFF}};
  // The result has one entry for each entry of the given table, holding its display index: entry 2
  // is brown, so result 2 is 3.
  EXPECT_EQ(pixprep::remap_table(ppmtobmp_order), (std::vector<std::uint8_t>{0, 4, 3, 7, 6, 9, 11, 15}));

  std::vector<Rgb> reversed(expected_colours.rbegin(), expected_colours.rend());
  std::vector<std::uint8_t> expected(16);
  // White comes first in the reversed table, so entry 0 must map to 15 and entry 15 to 0.
  for (int i = 0; i < 16; ++i) expected[i] = static_cast<std::uint8_t>(15 - i);
  EXPECT_EQ(pixprep::remap_table(reversed), expected);
}

TEST(RemapToDisplay, ReplacesEachIndexAndTheTable) {
  // The second table entry is no exact display colour; it must still land on red, index 1. Pixels
  // 0, 1, 2 therefore become 15, 1, 4, and the table grows from three entries to the full sixteen.
  const pixprep::IndexedImage picture{3, 1, {0, 1, 2}, {{0xFF, 0xFF, 0xFF}, {0xB0, 0x08, 0x00}, {0x00, 0x00, 0xAA}}};
  const pixprep::IndexedImage display = pixprep::remap_to_display(picture);
  EXPECT_EQ(display.indexes, (std::vector<std::uint8_t>{15, 1, 4}));
  EXPECT_EQ(display.table.size(), 16u);
  EXPECT_EQ(display.width, 3u);
}

pixprep::RgbImage flat(std::uint32_t width, std::uint32_t height, Rgb colour) {
  return {width, height, std::vector<Rgb>(std::size_t{width} * height, colour)};
}

TEST(FloydSteinberg, LeavesDisplayColoursAlone) {
  // Column x holds display colour x in each of the four rows, so the right index is always the
  // column number.
  pixprep::RgbImage stripes{16, 4, {}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) stripes.pixels.push_back(expected_colours[x]);
  const auto dithered = pixprep::map_to_display(stripes, pixprep::Dithering::floyd_steinberg);
  EXPECT_EQ(dithered.indexes, pixprep::map_to_display(stripes, pixprep::Dithering::none).indexes);
  // An exact match leaves no error to pass on. The last row is checked because error handed down
  // from the rows above would show there.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(dithered.at(x, 3), x);
}

TEST(FloydSteinberg, MixesColoursSoTheAverageIsKept) {
  const Rgb grey{0x80, 0x80, 0x80};  // between dark grey (0x55) and light grey (0xAA)
  const auto plain = pixprep::map_to_display(flat(64, 64, grey), pixprep::Dithering::none);
  // 0x80 is 128, almost midway between 85 and 170, so the test asks only that one index fills the
  // picture, not which one.
  EXPECT_TRUE(std::all_of(plain.indexes.begin(), plain.indexes.end(), [&](auto i) { return i == plain.indexes[0]; }));

  const auto dithered = pixprep::map_to_display(flat(64, 64, grey), pixprep::Dithering::floyd_steinberg);
  double sum = 0;
  for (auto i : dithered.indexes) {
    EXPECT_TRUE(i == 7 || i == 8) << "index " << int(i);
    // Both greys have equal channels, so green alone gives the brightness.
    sum += pixprep::display_colours()[i].g;
  }
  // An average of 128 needs about 43/85 of the 4096 pixels to be light grey, some 2072. The
  // tolerance of 1.5 allows roughly 72 pixels either way.
  EXPECT_NEAR(sum / dithered.indexes.size(), 0x80, 1.5);
}

}  // namespace
