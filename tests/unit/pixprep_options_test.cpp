// The conversion entry point with its options, colour names, clip facts and the screen's look.
#include <gtest/gtest.h>

#include <string>

#include "pixprep/commands/clip_info.hpp"
#include "pixprep/commands/colour_names.hpp"
#include "pixprep/conversion.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/scaling/four_three_stretch.hpp"
#include "pixprep/writing/clip_pixels.hpp"
#include "support/bmp_builder.hpp"
#include "support/picture_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ParseDisplayColour, TakesEveryNameInItsUsualSpellingsAndEveryIndex) {
  const auto& names = pixprep::display_colour_names();
  // Each name must lead back to its own position in the list, as must the position written in
  // decimal.
  for (std::uint8_t i = 0; i < 16; ++i) {
    EXPECT_EQ(pixprep::parse_display_colour(std::string(names[i])), i) << names[i];
    EXPECT_EQ(pixprep::parse_display_colour(std::to_string(i)), i);
  }
  // Case, hyphens, underscores, a missing separator and either spelling of grey make no
  // difference, and a number may have a leading zero.
  EXPECT_EQ(pixprep::parse_display_colour("Light-Gray"), 8);
  EXPECT_EQ(pixprep::parse_display_colour("darkgrey"), 7);
  EXPECT_EQ(pixprep::parse_display_colour("LIGHT_CYAN"), 14);
  EXPECT_EQ(pixprep::parse_display_colour("07"), 7);
  // The whole text has to be a name or an index from 0 to 15. A parser that stopped at the first
  // odd character would read "1 5" as 1 and "0x1" as 0, and "light" alone begins more than one
  // name.
  for (const char* bad : {"", "16", "-1", "purple", "light", "1 5", "100", "0x1"})
    EXPECT_FALSE(pixprep::parse_display_colour(bad).has_value()) << bad;
}

// A 2 x 1 PNG: an opaque red pixel and a fully transparent white one.
Bytes half_transparent_png() {
  // The clear pixel is white underneath, so a conversion that ignored opacity would give index 15
  // and not the background's.
  return test_pictures::png(test_pictures::Pixels::of(2, 1, [](std::uint32_t x, std::uint32_t) {
    return x == 0 ? pixprep::Rgba{0xAA, 0, 0, 0xFF} : pixprep::Rgba{0xFF, 0xFF, 0xFF, 0};
  }));
}

TEST(ConvertPicture, LaysTransparentPixelsOverTheBackgroundColour) {
  const Bytes png = half_transparent_png();
  pixprep::ConversionOptions options;
  options.dithering = pixprep::Dithering::none;
  // No background is set yet, so this also pins the default: the clear pixel comes out as index 0,
  // black.
  const auto over_black = pixprep::convert_picture(png, options);
  ASSERT_TRUE(over_black.ok()) << over_black.error();
  EXPECT_EQ(over_black.value().indexes, (Bytes{1, 0}));
  options.background = 11;
  // Red and the yellow background are both exact display colours, so no kind of dithering has
  // anything to mix and the indexes must agree.
  for (auto dithering :
       {pixprep::Dithering::none, pixprep::Dithering::floyd_steinberg, pixprep::Dithering::binary_search}) {
    options.dithering = dithering;
    const auto over_yellow = pixprep::convert_picture(png, options);
    ASSERT_TRUE(over_yellow.ok()) << over_yellow.error();
    EXPECT_EQ(over_yellow.value().indexes, (Bytes{1, 11}));
  }
}

TEST(ConvertPicture, FitsOrShrinksAndGivesTheBitmapsBytes) {
  // A 16 x 12 palette bitmap of one colour.
  const Bytes bitmap = test_bmp::bmp_bytes(test_bmp::IndexGrid::of(16, 12, [](int, int) { return 9; }));
  pixprep::ConversionOptions options;
  // 16 x 12 is 4:3, so fitting it fills the whole 640 x 350 screen.
  options.fitting = pixprep::Fitting::fit_screen;
  const auto fitted = pixprep::convert_picture(bitmap, options);
  ASSERT_TRUE(fitted.ok()) << fitted.error();
  EXPECT_EQ(fitted.value().width, 640u);
  EXPECT_EQ(fitted.value().height, 350u);
  // Shrinking keeps the width of a picture that already fits and only squeezes its rows: 12 * 35 /
  // 48 = 8.75, rounded to 9. The options keep this setting for the bitmap conversions below.
  options.fitting = pixprep::Fitting::shrink_to_screen;
  const auto shrunk = pixprep::convert_picture(bitmap, options);
  ASSERT_TRUE(shrunk.ok()) << shrunk.error();
  EXPECT_EQ(shrunk.value().width, 16u);
  EXPECT_EQ(shrunk.value().height, 9u);
  for (auto index : shrunk.value().indexes) EXPECT_EQ(index, shrunk.value().indexes[0]);

  const auto bmp = pixprep::convert_to_bmp(bitmap, options);
  ASSERT_TRUE(bmp.ok()) << bmp.error();
  // The shrunk picture has 9 rows of 16 pixels at half a byte each. That is 8 bytes a row, already
  // a multiple of four, so BMP row padding adds nothing: 118 + 72 = 190.
  EXPECT_EQ(bmp.value().size(), 118u + 9 * 8);
  EXPECT_EQ(bmp.value()[0], 'B');
  const auto refused = pixprep::convert_to_bmp(Bytes{'n', 'o'}, options);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("not a picture"), std::string::npos) << refused.error();
}

TEST(DescribeClip, GivesOneFactALine) {
  pixprep::IndexedImage picture = pixprep::with_display_table(641, 3, Bytes(641 * 3, 4));
  // Pixel 5 is in the top row and pixel 700 is column 59 of the second. The colours are met in the
  // order 4, 15, 0 but must be listed in ascending order.
  picture.indexes[5] = 15;
  picture.indexes[700] = 0;
  const auto clip = pixprep::pack_clip(picture);
  ASSERT_TRUE(clip.ok()) << clip.error();
  // One column over 640 is enough to fail both fits, though the picture has only three rows.
  EXPECT_EQ(pixprep::describe_clip(clip.value()),
            "width: 641\nheight: 3\nlength: " + std::to_string(clip.value().size()) +
                "\nfits 640x350: no\nfits 640x480: no\ncolours: 0 4 15\n");
  // 400 rows lie between 350 and 480, so the two fit lines must differ.
  const auto tall = pixprep::pack_clip(pixprep::with_display_table(8, 400, Bytes(8 * 400, 2)));
  ASSERT_TRUE(tall.ok());
  EXPECT_NE(pixprep::describe_clip(tall.value()).find("fits 640x350: no\nfits 640x480: yes\ncolours: 2\n"),
            std::string::npos);
}

TEST(ScreenAspect, StretchesRowsByFortyEightToThirtyFiveBlendingOnlyWhereRowsStraddle) {
  // 35 rows become 48: every new row covers 35/48 of an old one.
  Bytes rows;
  // The left column alternates black and white so that blending shows; the right column is index 1
  // throughout.
  for (int y = 0; y < 35; ++y) rows.insert(rows.end(), {static_cast<std::uint8_t>(y % 2 ? 15 : 0), 1});
  const pixprep::RgbImage tall = pixprep::at_screen_aspect(pixprep::with_display_table(2, 35, rows));
  ASSERT_EQ(tall.width, 2u);
  ASSERT_EQ(tall.height, 48u);
  // The first new row lies inside old row 0, black; the second straddles rows 0 and 1.
  EXPECT_EQ(tall.at(0, 0), (pixprep::Rgb{0, 0, 0}));
  // The second new row covers old rows from 35/48 to 70/48, so it takes 13 parts of black row 0
  // and 22 parts of white row 1. Only a mixture is required, not its exact value.
  const pixprep::Rgb straddling = tall.at(0, 1);
  EXPECT_GT(straddling.r, 0);
  EXPECT_LT(straddling.r, 255);
  // A column of one colour stays that colour throughout.
  for (std::uint32_t y = 0; y < tall.height; ++y) EXPECT_EQ(tall.at(1, y), pixprep::display_colours()[1]);
  // A full screen of 350 rows becomes 350 * 48 / 35 = 480.
  EXPECT_EQ(pixprep::at_screen_aspect(pixprep::with_display_table(1, 350, Bytes(350, 0))).height, 480u);
}

}  // namespace
