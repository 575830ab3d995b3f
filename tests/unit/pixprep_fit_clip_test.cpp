// Fitting pictures to the screen, and pictures to clips and back.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "pixprep/rendering/colour_mapping.hpp"
#include "pixprep/scaling/fit.hpp"
#include "pixprep/writing/clip_pixels.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pixprep::Size;

TEST(FitToScreen, KeepsTheLookOnTheFourByThreeScreen) {
  struct Case {
    Size picture, fitted;
  };
  const Case cases[] = {
      {{640, 480}, {640, 350}},    // 4:3 fills the screen
      {{320, 240}, {640, 350}},    // and is enlarged to it
      {{1600, 1200}, {640, 350}},  // or shrunk
      {{1000, 500}, {640, 233}},   // 2:1: 500 * 0.64 * 35 / 48 = 233.3
      {{480, 640}, {360, 350}},    // 3:4: 480 * 0.75
      {{100, 100}, {480, 350}},    // a square stays square: 350 rows are 480 pixels tall
      {{10000, 1}, {640, 1}},      // never thinner than a row
      {{1, 10000}, {1, 350}},
  };
  for (const Case& c : cases) {
    const Size fitted = pixprep::fit_to_screen(c.picture);
    EXPECT_EQ(fitted, c.fitted) << c.picture.width << " x " << c.picture.height << " gave " << fitted.width << " x "
                                << fitted.height;
  }
}

TEST(ShrinkToScreen, NeverEnlargesButStillKeepsTheLook) {
  struct Case {
    Size picture, fitted;
  };
  const Case cases[] = {
      {{1, 1}, {1, 1}},            // --fit would make it 480 x 350
      {{320, 240}, {320, 175}},    // fits: only the rows squeezed by 35/48
      {{640, 480}, {640, 350}},    // exactly the screen
      {{1600, 1200}, {640, 350}},  // larger: as --fit
                                   // clang-format off
      {{641, 10}, {640, 7}},
      {{100, 481}, {100, 350}},
                                   // clang-format on
  };
  for (const Case& c : cases) {
    const Size fitted = pixprep::shrink_to_screen(c.picture);
    EXPECT_EQ(fitted, c.fitted) << c.picture.width << " x " << c.picture.height << " gave " << fitted.width << " x "
                                << fitted.height;
  }
}

TEST(Resample, AveragesTheAreaEachNewPixelCovers) {
  // 4 x 1: black, white, black, white to 2 x 1: two mid greys; to 1 x 1: one.
  pixprep::RgbImage stripes{4, 1, {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}}};
  const auto half = pixprep::resample(stripes, {2, 1});
  ASSERT_EQ(half.pixels.size(), 2u);
  EXPECT_EQ(half.pixels[0], (pixprep::Rgb{128, 128, 128}));
  EXPECT_EQ(half.pixels[1], (pixprep::Rgb{128, 128, 128}));
  // 2 x 2 to 4 x 3: each source pixel repeated; the middle row blends the two rows.
  pixprep::RgbImage corners{2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
  const auto big = pixprep::resample(corners, {4, 3});
  EXPECT_EQ(big.at(0, 0), (pixprep::Rgb{255, 0, 0}));
  EXPECT_EQ(big.at(1, 0), (pixprep::Rgb{255, 0, 0}));
  EXPECT_EQ(big.at(3, 0), (pixprep::Rgb{0, 255, 0}));
  EXPECT_EQ(big.at(3, 2), (pixprep::Rgb{255, 255, 255}));
  EXPECT_EQ(big.at(0, 1), (pixprep::Rgb{128, 0, 128}));
}

// The worked example of the clip format: 10 x 2, top row colour 9, bottom row colour 0.
TEST(PackClip, WritesTheBlockLayoutAndZeroTrailingBytes) {
  Bytes indexes(20, 0);
  std::fill(indexes.begin(), indexes.begin() + 10, 9);
  const auto clip = pixprep::pack_clip(pixprep::with_display_table(10, 2, indexes));
  ASSERT_TRUE(clip.ok()) << clip.error();
  EXPECT_EQ(clip.value(), (Bytes{0x09, 0x00, 0x01, 0x00, 0xFF, 0xC0, 0x00, 0x00, 0x00, 0x00, 0xFF,
                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(PackClip, UnpacksToTheSamePixelsAtAnyWidth) {
  std::mt19937 random(7);
  for (std::uint32_t width : {1u, 7u, 8u, 9u, 17u, 640u}) {
    Bytes indexes(width * 5);
    for (auto& i : indexes) i = static_cast<std::uint8_t>(random() % 16);
    const auto clip = pixprep::pack_clip(pixprep::with_display_table(width, 5, indexes));
    ASSERT_TRUE(clip.ok()) << clip.error();
    EXPECT_EQ(clip.value().size(), 4 * ((width + 7) / 8) * 5 + 6);
    const auto back = pixprep::unpack_clip(clip.value());
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, 5u);
    EXPECT_EQ(back.indexes, indexes) << "width " << width;
  }
}

TEST(PackClip, RefusesWhatCannotBeOneBlock) {
  auto pack = [](std::uint32_t width, std::uint32_t height) {
    return pixprep::pack_clip(pixprep::with_display_table(width, height, Bytes(std::size_t{width} * height, 5)));
  };
  const auto largest = pack(8, 16382);  // 4 * 16382 + 6 = 65534 bytes
  ASSERT_TRUE(largest.ok()) << largest.error();
  EXPECT_EQ(largest.value().size(), 65534u);
  const auto widest = pack(65536, 1);
  ASSERT_TRUE(widest.ok()) << widest.error();
  EXPECT_EQ(Bytes(widest.value().begin(), widest.value().begin() + 4), (Bytes{0xFF, 0xFF, 0x00, 0x00}));

  const auto too_large = pack(8, 16383);
  ASSERT_FALSE(too_large.ok());
  EXPECT_NE(too_large.error().find("65538 bytes"), std::string::npos) << too_large.error();
  EXPECT_NE(too_large.error().find("limit of 65535"), std::string::npos) << too_large.error();
  EXPECT_FALSE(pack(640, 350).ok());
  EXPECT_FALSE(pack(65537, 1).ok());
  EXPECT_FALSE(pack(0, 3).ok());
}

}  // namespace
