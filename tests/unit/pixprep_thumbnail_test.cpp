// Clips shrunk for file managers' previews (pixprep png --size).
#include <gtest/gtest.h>

#include "pixprep/scaling/thumbnail.hpp"

namespace {

using pixprep::IndexedImage;

IndexedImage filled(std::uint32_t width, std::uint32_t height) {
  IndexedImage picture{width, height, std::vector<std::uint8_t>(std::size_t{width} * height, 0), {}};
  picture.table.resize(16);
  return picture;
}

TEST(ShrinkToFit, KeepsProportionsAndNeverEnlarges) {
  struct Case {
    std::uint32_t width, height, max_side, new_width, new_height;
  };
  const Case cases[] = {
      // clang-format off
      {640, 204, 128, 128, 41},  // a full-width clip: 204 * 128 / 640 = 40.8
      {204, 640, 128, 41, 128},
      {100, 50, 128, 100, 50},  // already fits: as it is
      {128, 128, 128, 128, 128},
      {1000, 1, 10, 10, 1},  // never thinner than one pixel
      {1, 1000, 10, 1, 10},
      {3, 2000, 1, 1, 1},
      // clang-format on
  };
  for (const Case& c : cases) {
    const IndexedImage small = pixprep::shrink_to_fit(filled(c.width, c.height), c.max_side);
    EXPECT_EQ(small.width, c.new_width) << c.width << " x " << c.height << " in " << c.max_side;
    EXPECT_EQ(small.height, c.new_height) << c.width << " x " << c.height << " in " << c.max_side;
    EXPECT_EQ(small.indexes.size(), std::size_t{small.width} * small.height);
    EXPECT_EQ(small.table.size(), 16u);
  }
}

TEST(ShrinkToFit, TakesWholePixelsSoColoursStayDisplayColours) {
  // 4 x 4 of 2 x 2 blocks in colours 1, 2 / 3, 4 halves to exactly those four pixels.
  IndexedImage blocks = filled(4, 4);
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 4; ++x)
      blocks.indexes[y * 4 + x] = static_cast<std::uint8_t>(1 + x / 2 + 2 * (y / 2));
  const IndexedImage small = pixprep::shrink_to_fit(blocks, 2);
  EXPECT_EQ(small.indexes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(ShrinkToFit, ShrinksAClipStretchedToTheScreenLookAlike) {
  // png --aspect --size: the clip at the screen's look (640 x 480) is what must fit.
  pixprep::RgbImage stretched{640, 480, std::vector<pixprep::Rgb>(640 * 480, pixprep::Rgb{0, 0, 0xAA})};
  stretched.pixels[639] = pixprep::Rgb{0xFF, 0xFF, 0xFF};  // the top right corner
  const pixprep::RgbImage small = pixprep::shrink_to_fit(stretched, 128);
  EXPECT_EQ(small.width, 128u);
  EXPECT_EQ(small.height, 96u);
  EXPECT_EQ(small.at(0, 0), (pixprep::Rgb{0, 0, 0xAA}));
  EXPECT_EQ(pixprep::shrink_to_fit(stretched, 640).pixels, stretched.pixels);
}

}  // namespace
