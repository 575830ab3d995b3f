#include "host/core/presentation_geometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace pc {
void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << r.width << " x " << r.height << " at " << r.x << ", " << r.y;
}
void PrintTo(const PixelSize& s, std::ostream* os) { *os << s.width << " x " << s.height; }
void PrintTo(const ScreenPoint& p, std::ostream* os) {
  *os << p.x << ", " << p.y << (p.inside ? " inside" : " outside");
}
}  // namespace pc

namespace {

using pc::PixelRect;
using pc::PixelSize;
using pc::ScreenPoint;

TEST(PictureRect, IsTheLargestCentred4To3Rectangle) {
  struct Case {
    int width, height;
    PixelRect expected;
  };
  const Case cases[] = {
      {1280, 960, {0, 0, 1280, 960}},   // exactly 4:3
      {1000, 500, {166, 0, 667, 500}},  // wide: bars left and right (666.67 rounds up)
      {700, 900, {0, 187, 700, 525}},   // tall: bars above and below
      {1920, 1080, {240, 0, 1440, 1080}},
      {641, 480, {0, 0, 640, 480}},  // one spare column: the bar is less than a pixel
      {1, 1, {0, 0, 1, 1}},
      {0, 480, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::picture_rect(c.width, c.height), c.expected) << c.width << " x " << c.height;
  }
}

TEST(ResampledSize, KeepsTheFrameAlongAxesThePictureIsAWholeMultipleOf) {
  struct Case {
    int frame_width, frame_height;
    PixelRect picture;
    PixelSize expected;
  };
  const Case cases[] = {
      // clang-format off
      {640, 480, {0, 0, 1280, 960}, {640, 480}},      // exactly 2x: the renderer doubles both ways
      {640, 350, {0, 0, 1280, 960}, {640, 960}},      // 2x across, resized down
      // clang-format on
      {640, 400, {0, 0, 1280, 960}, {640, 960}},
      {640, 350, {240, 0, 1440, 1080}, {1440, 1080}},  // full screen at 1920 x 1080: 2.25x across
      {640, 480, {240, 0, 1440, 1080}, {1440, 1080}},
      // clang-format off
      {640, 480, {0, 0, 1920, 1440}, {640, 480}},     // 3x
      {640, 400, {0, 0, 1920, 1440}, {640, 1440}},
      {640, 480, {0, 0, 320, 240}, {320, 240}},       // smaller than the frame: reduced on the processor
      {640, 350, {0, 0, 640, 480}, {640, 480}},       // 1x across
      {640, 350, {0, 0, 0, 0}, {0, 0}},               // a window with nothing visible
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::resampled_size(c.frame_width, c.frame_height, c.picture), c.expected)
        << c.frame_width << " x " << c.frame_height << " in " << c.picture.width << " x " << c.picture.height;
  }
}

TEST(DefaultWindowSize, IsTwiceTheScreenWhereItFits) {
  EXPECT_EQ(pc::default_window_size(1920, 1050), (PixelSize{1280, 960}));
  EXPECT_EQ(pc::default_window_size(1280, 960), (PixelSize{1280, 960}));
  EXPECT_EQ(pc::default_window_size(1366, 728), (PixelSize{971, 728}));
  EXPECT_EQ(pc::default_window_size(0, 0), (PixelSize{1280, 960}));  // display size unknown
}

TEST(WindowToScreen, MapsThroughTheLetterboxAndTheAspect) {
  struct Case {
    PixelRect picture;
    int screen_height;
    int window_x, window_y;
    ScreenPoint expected;
  };
  const PixelRect twice{0, 0, 1280, 960};
  const PixelRect pillarboxed{166, 0, 667, 500};  // a 1000 x 500 window
  const Case cases[] = {
      {twice, 480, 0, 0, {0, 0, true}},
      {twice, 480, 1, 1, {0, 0, true}},
      {twice, 480, 2, 3, {1, 1, true}},
      {twice, 480, 1279, 959, {639, 479, true}},
      {twice, 350, 100, 200, {50, 73, true}},  // 350 rows shown in 960: row 73 spans 200.2 to 203.0
      {twice, 350, 1279, 959, {639, 349, true}},
      {twice, 350, 1280, 960, {639, 349, false}},  // outside (a held button): nearest edge
      {twice, 350, -50, -1, {0, 0, false}},
      {pillarboxed, 350, 166, 0, {0, 0, true}},
      {pillarboxed, 350, 165, 250, {0, 175, false}},  // on the left bar
      {pillarboxed, 350, 176, 250, {10, 175, true}},
      {pillarboxed, 350, 832, 499, {639, 349, true}},
      {pillarboxed, 350, 833, 10, {639, 7, false}},  // on the right bar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::window_to_screen(c.picture, 640, c.screen_height, c.window_x, c.window_y), c.expected)
        << "(" << c.window_x << ", " << c.window_y << ") in a picture of " << c.picture.width << " x "
        << c.picture.height << " at " << c.picture.x << ", " << c.picture.y;
  }
}

TEST(WindowToScreen, EveryScreenColumnAndRowIsReachedAtAnySize) {
  // Whatever the scale, each screen pixel is under some window pixel, so no position the
  // program may wait for is out of the user's reach.
  for (int size : {321, 500, 640, 959, 1080}) {
    const PixelRect picture = pc::picture_rect(size * 4 / 3, size);
    std::vector<bool> rows(350), columns(640);
    for (int y = 0; y < picture.height; ++y) rows[pc::window_to_screen(picture, 640, 350, picture.x, y).y] = true;
    for (int x = 0; x < picture.width; ++x) columns[pc::window_to_screen(picture, 640, 350, picture.x + x, 0).x] = true;
    if (picture.height < 350 || picture.width < 640) continue;
    EXPECT_EQ(std::count(rows.begin(), rows.end(), false), 0) << size;
    EXPECT_EQ(std::count(columns.begin(), columns.end(), false), 0) << size;
  }
}

}  // namespace
