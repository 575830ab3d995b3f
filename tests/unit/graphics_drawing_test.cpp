// Viewport, pixels, rectangles and the palette.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "graphics/fixed_palette.hpp"
#include "graphics/graphics.hpp"
#include "pc/video.hpp"
#include "support/graphics_fixture.hpp"

namespace {

using GraphicsDrawing = GraphicsTest;

// Every pixel of the 640 x 480 screen that is not 0, as (x, y).
std::set<std::pair<int, int>> lit_pixels(const pc::VideoMemory& video) {
  // Coordinates here are screen ones, whatever viewport is in force, so tests that draw through a
  // viewport compare against shifted positions. Only places are kept: a test that cares about the
  // colour must check it with pixel().
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (video.pixel(x, y) != 0) lit.insert({x, y});
  return lit;
}

// The outline from (x0, y0) to (x1, y1), cut to the rectangle [cx0, cx1] x [cy0, cy1].
std::set<std::pair<int, int>> outline(int x0, int y0, int x1, int y1, int cx0 = 0, int cy0 = 0, int cx1 = 639,
                                      int cy1 = 479) {
  // A set, because each corner belongs to two edges and is added twice; it also makes the
  // comparison with lit_pixels independent of drawing order.
  std::set<std::pair<int, int>> points;
  auto add = [&](int x, int y) {
    // Points beyond the cut are dropped, not moved to its border, so an edge lying wholly outside
    // leaves nothing behind.
    if (x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1) points.insert({x, y});
  };
  // The corners must come in ascending order: with x0 greater than x1 this loop adds nothing and
  // the horizontal edges would be missing.
  for (int x = x0; x <= x1; ++x) add(x, y0), add(x, y1);
  for (int y = y0; y <= y1; ++y) add(x0, y), add(x1, y);
  return points;
}

TEST_F(GraphicsDrawing, RectangleDrawsFourEdgesWithCornersInEitherOrder) {
  const std::pair<int, int> corner_orders[][2] = {
      {{10, 20}, {50, 40}}, {{50, 40}, {10, 20}}, {{50, 20}, {10, 40}}, {{10, 40}, {50, 20}}};
  for (const auto& corners : corner_orders) {
    // Each order starts from an empty screen, or the outline left by the one before would satisfy
    // the comparison.
    cleardevice();
    setcolor(0x1B);  // drawn as 0xB
    rectangle(corners[0].first, corners[0].second, corners[1].first, corners[1].second);
    EXPECT_EQ(lit_pixels(machine.video), outline(10, 20, 50, 40));
    EXPECT_EQ(pixel(10, 20), 0xB);
    EXPECT_EQ(pixel(50, 40), 0xB);
  }
  cleardevice();
  // Both corners coincide, so the outline is a single pixel. The colour set in the loop is still
  // current.
  rectangle(7, 7, 7, 7);
  EXPECT_EQ(lit_pixels(machine.video), outline(7, 7, 7, 7));
}

TEST_F(GraphicsDrawing, RectangleIsClippedToTheViewportAndToTheScreen) {
  setviewport(100, 100, 199, 149, 1);
  rectangle(-20, 10, 50, 80);  // viewport coordinates: screen 80..150 x 110..180
  // The left edge (x 80) and the bottom edge (y 180) fall outside the viewport. What remains is
  // the top edge from x 100 to 150 at y 110 and the right edge from y 110 to 149 at x 150.
  EXPECT_EQ(lit_pixels(machine.video), outline(80, 110, 150, 180, 100, 100, 199, 149));

  cleardevice();
  setviewport(0, 0, 639, 479, 1);
  rectangle(-5, -5, 700, 500);
  EXPECT_TRUE(lit_pixels(machine.video).empty()) << "all four edges lie outside the screen";
  rectangle(600, 400, 700, 500);
  EXPECT_EQ(lit_pixels(machine.video), outline(600, 400, 700, 500));

  cleardevice();
  setviewport(100, 100, 199, 149, 0);  // clipping off: only the screen edges count
  rectangle(-20, 10, 50, 80);
  EXPECT_EQ(lit_pixels(machine.video), outline(80, 110, 150, 180));
}

TEST_F(GraphicsDrawing, PutPixelIsRelativeToTheViewportAndClippedToIt) {
  setviewport(10, 20, 19, 29, 1);
  putpixel(0, 0, 1);
  putpixel(9, 9, 2);
  // One past the right edge: 10 + 10 is screen x 20, while the viewport ends at 19.
  putpixel(10, 0, 3);
  putpixel(0, -1, 4);
  putpixel(-11, -21, 5);
  EXPECT_EQ(lit_pixels(machine.video), (std::set<std::pair<int, int>>{{10, 20}, {19, 29}}));
  EXPECT_EQ(pixel(10, 20), 1);
  EXPECT_EQ(pixel(19, 29), 2);

  setviewport(10, 20, 19, 29, 0);
  putpixel(10, 0, 3);
  putpixel(700, 0, 3);  // off the screen: never drawn
  EXPECT_EQ(pixel(20, 20), 3);
  // The screen was not cleared in between: the two pixels drawn with clipping on, plus the one at
  // (20, 20).
  EXPECT_EQ(lit_pixels(machine.video).size(), 3u);
}

TEST_F(GraphicsDrawing, AnInvalidViewportIsRefused) {
  // Each set of bounds breaks one condition: left below 0, right past 639, bottom past 479, left
  // beyond right, top beyond bottom.
  for (const auto& v : {std::array<std::int16_t, 4>{-1, 0, 10, 10},
                        {0, 0, 640, 10},
                        {0, 0, 10, 480},
                        {20, 0, 10, 10},
                        {0, 20, 10, 10}}) {
    setviewport(v[0], v[1], v[2], v[3], 1);
    EXPECT_EQ(graphresult(), graphics_generic_error);
  }
  putpixel(639, 479, 9);  // the full-screen viewport is still in force
  EXPECT_EQ(pixel(639, 479), 9);
}

TEST_F(GraphicsDrawing, CleardeviceClearsTheWholeScreen) {
  setviewport(0, 0, 9, 9, 1);
  // This pixel lies far outside the small viewport, so it goes only if clearing ignores the
  // viewport.
  set_pixel(639, 479, 5);
  set_pixel(0, 0, 5);
  cleardevice();
  EXPECT_TRUE(lit_pixels(machine.video).empty());
}

using GraphicsPalette = GraphicsTest;

TEST_F(GraphicsPalette, FixedDisplayPaletteLeavesEntryFifteen) {
  const palettetype odd_fifteen = {16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 33}};
  setallpalette(&odd_fifteen);
  ASSERT_EQ(machine.video.palette_register(15), 33);
  setallpalette(&fixed_display_palette);
  const std::uint8_t expected[16] = {0, 4, 2, 20, 1, 5, 3, 56, 7, 60, 58, 62, 57, 61, 59, 33};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(machine.video.palette_register(i), expected[i]) << i;
}

TEST_F(GraphicsPalette, NegativeEntriesAreSkippedAndSizeAboveSixteenIsSixteen) {
  const palettetype palette = {200, {-1, 10, -128, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, -5, 22}};
  setallpalette(&palette);
  // Entries 0, 2 and 14 are negative, so those registers keep the 0, 2 and 62 they held before the
  // call.
  const std::uint8_t expected[16] = {0, 10, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 62, 22};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(machine.video.palette_register(i), expected[i]) << i;
}

TEST_F(GraphicsPalette, SizeZeroStillLoadsTheLibrarysPalette) {
  machine.video.set_palette_register(4, 40);  // behind the library's back
  const palettetype empty = {0, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  setallpalette(&empty);
  // None of the nines is taken, yet register 4 goes from 40 back to 4: the call writes out the
  // palette the library holds even when it changes no entry.
  EXPECT_EQ(machine.video.palette_register(4), 4);
  EXPECT_EQ(machine.video.palette_register(0), 0);
}

TEST(EgaColour, AllSixtyFourValues) {
  for (int v = 0; v < 64; ++v) {
    // Each channel has two bits, worth 0xAA and 0x55, which together make 0xFF. For 20, bits 2 and
    // 4 are set: red gets 0xAA, green 0x55 and blue 0.
    const auto level = [v](int two_thirds_bit, int one_third_bit) {
      return ((v >> two_thirds_bit) & 1) * 0xAA + ((v >> one_third_bit) & 1) * 0x55;
    };
    const ega::Rgb rgb = ega::ega_to_rgb(static_cast<std::uint8_t>(v));
    EXPECT_EQ(rgb.r, level(2, 5)) << v;
    EXPECT_EQ(rgb.g, level(1, 4)) << v;
    EXPECT_EQ(rgb.b, level(0, 3)) << v;
  }
  // A few by name: brown, dark grey, light red, white.
  EXPECT_EQ(ega::ega_to_rgb(20), (ega::Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(ega::ega_to_rgb(56), (ega::Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(ega::ega_to_rgb(60), (ega::Rgb{0xFF, 0x55, 0x55}));
  EXPECT_EQ(ega::ega_to_rgb(63), (ega::Rgb{0xFF, 0xFF, 0xFF}));
}

}  // namespace
