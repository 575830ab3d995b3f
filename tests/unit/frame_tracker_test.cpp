// A frame kept up to date from the changed rectangles must equal a whole conversion of the
// screen, and every pixel that changed between two frames must lie in a rectangle it gave:
// a host sends only those, so a pixel outside them would stay stale in the window.
#include "pc/frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "graphics/graphics.hpp"
#include "mouse/mouse.hpp"
#include "pc/changed_rects.hpp"
#include "pc/console.hpp"
#include "support/graphics_fixture.hpp"

namespace {

using pc::PixelRect;

class FrameTrackerTest : public GraphicsTest {
 protected:
  // One presentation: the tracked frame against a whole conversion, and the pixels that
  // changed since the last one against the rectangles given.
  void check_frame(const char* after) {
    const std::vector<PixelRect> changed = tracker.update(machine);
    last_area = 0;
    for (const PixelRect& r : changed) last_area += r.area();
    pc::Frame whole;
    pc::render_frame(machine, whole, pc::PointerOverlay::with_pointer);
    pc::Frame tracked;
    pc::expand_frame(tracker.frame(), tracked);
    ASSERT_EQ(tracked.width, whole.width) << after;
    ASSERT_EQ(tracked.height, whole.height) << after;
    const bool same_size = previous.width == whole.width && previous.height == whole.height;
    int wrong = 0, unreported = 0;
    auto row = [&](const pc::Frame& f, int y) { return f.pixels.begin() + static_cast<std::ptrdiff_t>(y) * f.width; };
    for (int y = 0; y < whole.height; ++y) {
      // Rows alike in all three frames need no look at each pixel.
      if (std::equal(row(whole, y), row(whole, y) + whole.width, row(tracked, y)) &&
          (!same_size || std::equal(row(whole, y), row(whole, y) + whole.width, row(previous, y))))
        continue;
      for (int x = 0; x < whole.width; ++x) {
        if (tracked.at(x, y) != whole.at(x, y) && ++wrong <= 3)
          ADD_FAILURE() << after << ": stale pixel at " << x << "," << y;
        if (same_size && previous.at(x, y) != whole.at(x, y)) {
          const bool reported = std::any_of(changed.begin(), changed.end(), [&](const PixelRect& r) {
            return r.contains({x, y, 1, 1});
          });
          if (!reported && ++unreported <= 3)
            ADD_FAILURE() << after << ": changed pixel " << x << "," << y << " not reported";
        }
      }
    }
    for (const PixelRect& r : changed)
      EXPECT_TRUE((PixelRect{0, 0, whole.width, whole.height}).contains(r)) << after << ": rectangle off the screen";
    previous = whole;
  }

  pc::FrameTracker tracker;
  pc::Frame previous;
  long long last_area = 0;  // of the rectangles the last check was given
};

TEST_F(FrameTrackerTest, RandomDrawingGivesTheWholeFramesPixels) {
  std::mt19937 random(11);
  auto number = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  Reset();
  Show_Mouse();
  std::vector<std::uint8_t> block(65'535);
  for (int step = 0; step < 400; ++step) {
    const int x0 = number(-20, 660), y0 = number(-20, 500), x1 = number(-20, 660), y1 = number(-20, 500);
    switch (number(0, 9)) {
      case 0:
      case 1:
        for (int i = number(1, 300); i > 0; --i) putpixel(number(0, 639), number(0, 479), number(0, 15));
        break;
      case 2:
      case 3:
        setcolor(number(0, 15));
        rectangle(x0, y0, x1, y1);
        break;
      case 4: {
        const int left = number(0, 600), top = number(0, 440);
        const int right = std::min(639, left + number(0, 200)), bottom = std::min(479, top + number(0, 100));
        getimage(left, top, right, bottom, block);
        putimage(number(0, 639), number(0, 479), block, number(0, 4));
        break;
      }
      case 5: machine.mouse.host_move_to(number(-5, 645), number(-5, 485)); break;
      case 6:
        if (number(0, 1))
          Hide_Mouse();
        else
          Show_Mouse();
        break;
      case 7: {
        palettetype palette{16, {}};
        for (auto& c : palette.colors) c = static_cast<std::int8_t>(number(-1, 63));
        setallpalette(&palette);
        break;
      }
      case 8: setviewport(number(0, 300), number(0, 200), number(300, 639), number(200, 479), number(0, 1)); break;
      case 9:
        if (number(0, 9) == 0) cleardevice();
        break;
    }
    check_frame(("step " + std::to_string(step)).c_str());
    if (HasFailure()) return;
  }
}

TEST_F(FrameTrackerTest, TheTextScreenAndModeChangesGiveTheWholeFramesPixels) {
  check_frame("graphics");
  restorecrtmode();
  check_frame("text mode entered");
  std::mt19937 random(5);
  const char* words[] = {"Filename : ", "abc", "\b", "\r", "\n", "File Information\n", "x", "\a"};
  for (int step = 0; step < 300; ++step) {
    pc::dos_puts(words[random() % std::size(words)]);
    check_frame(("text step " + std::to_string(step)).c_str());
    if (HasFailure()) return;
  }
  setgraphmode(getgraphmode());
  Reset();
  Show_Mouse();
  check_frame("graphics again");
}

TEST_F(FrameTrackerTest, ABlockPutBackOverWhatTheScreenStillShowsReportsOnlyWhatItChanged) {
  // A rubber band's erase: the area under the outline saved whole, the outline drawn, the
  // area put back. Only the outline's pixels changed, so only they are presented again.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) set_pixel(x, y, static_cast<std::uint8_t>((x / 3 + y) % 16));
  std::vector<std::uint8_t> under(imagesize(100, 80, 400, 280));
  getimage(100, 80, 400, 280, under);
  setcolor(15);
  rectangle(100, 80, 400, 280);
  check_frame("the outline drawn");
  putimage(100, 80, under, put_copy);
  long long area = 0;
  for (const PixelRect& r : machine.video.take_changed_rects()) area += r.area();
  EXPECT_GT(area, 0);
  EXPECT_LT(area, 301 * 201 / 10) << "the inside, unchanged, was reported";
  // The same again, now through the tracker: the frame it keeps is still the screen's.
  rectangle(100, 80, 400, 280);
  putimage(100, 80, under, put_copy);
  check_frame("the outline erased");
  putimage(100, 80, under, put_xor);
  check_frame("the block put with exclusive or");
}

TEST_F(FrameTrackerTest, AnOutlineMovedFromItsFixedCornerReportsOnlyThePixelsThatMoved) {
  // The band's erase and draw write its left and top edges again as they were: the frame
  // already shows them, so only the pixels whose colour changed come back (the pointer's
  // among them).
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) set_pixel(x, y, static_cast<std::uint8_t>((x / 3 + y) % 7 + 2));
  Reset();
  Show_Mouse();
  std::vector<std::uint8_t> under(65'535);
  auto draw = [&](int right, int bottom) {
    Hide_Mouse();
    getimage(100, 80, right, bottom, under);
    setcolor(1);
    rectangle(100, 80, right, bottom);
    machine.mouse.host_move_to(right, bottom);
    Show_Mouse();
  };
  auto erase = [&](int right, int bottom) {
    Hide_Mouse();
    setcolor(0);
    rectangle(100, 80, right, bottom);
    putimage(100, 80, under, put_copy);
    Show_Mouse();
  };
  draw(400, 300);
  check_frame("the first outline");
  const int moves[][4] = {{400, 300, 417, 311}, {417, 311, 390, 290}, {390, 290, 390, 330}, {390, 330, 390, 330}};
  for (const auto& move : moves) {
    erase(move[0], move[1]);
    draw(move[2], move[3]);
    const pc::Frame before = previous;
    const std::string what = "the outline moved to " + std::to_string(move[2]) + "," + std::to_string(move[3]);
    check_frame(what.c_str());
    long long moved = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i) moved += before.pixels[i] != previous.pixels[i];
    // The pointer's two places are given whole, and pixels where two of the outline's
    // rectangles meet may be counted twice.
    const long long pointer = move[0] == move[2] && move[1] == move[3] ? 0 : 2 * pc::mouse_pointer_box(0, 0).area();
    EXPECT_LE(last_area, moved + pointer + 8) << what;
    EXPECT_TRUE(tracker.update(machine).empty()) << what << ": nothing changed since";
  }
}

TEST(ChangedRects, APictureDrawnPixelByPixelEndsAsAFewRectanglesOfItsOwnArea) {
  pc::ChangedRects changed;
  for (int y = 349; y >= 0; --y)
    for (int x = 0; x < 640; ++x) changed.add({x, y, 1, 1});
  const auto rects = changed.take({0, 0, 640, 350});
  EXPECT_LE(rects.size(), pc::ChangedRects::capacity);
  long long area = 0;
  for (const PixelRect& r : rects) area += r.area();
  EXPECT_EQ(area, 640 * 350);
  EXPECT_TRUE(changed.take({0, 0, 640, 350}).empty()) << "taken means gone";
}

TEST(ChangedRects, ARubberBandsEdgesStayThin) {
  // The old outline erased, the new one drawn, the pointer's two places: ten rectangles apart.
  pc::ChangedRects changed;
  for (const PixelRect outline : {PixelRect{10, 10, 600, 300}, PixelRect{12, 11, 601, 302}}) {
    changed.add({outline.x, outline.y, outline.width, 1});
    changed.add({outline.x, outline.bottom() - 1, outline.width, 1});
    changed.add({outline.x, outline.y, 1, outline.height});
    changed.add({outline.right() - 1, outline.y, 1, outline.height});
  }
  changed.add({610, 310, 12, 18});
  changed.add({613, 313, 12, 18});
  long long area = 0;
  for (const PixelRect& r : changed.take({0, 0, 640, 350})) area += r.area();
  EXPECT_LT(area, 6'000) << "the outline's inside is not sent";
}

}  // namespace
