// What every host is handed to show: all of the resized picture when the frame or the output
// is new, afterwards only the resized areas the screen's changes reach, and nothing when
// nothing changed; asking whether anything changed takes nothing.
#include "host/core/presentation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/ega_colours.hpp"
#include "support/graphics_fixture.hpp"

namespace {

using pc::PixelRect;
using pc::Presentation;

struct Drawn {
  std::vector<PixelRect> areas;
  std::optional<Presentation::Areas> kind;
};

class PresentationTest : public GraphicsTest {
 protected:
  // One presentation into a 1280 x 960 picture, the areas it asked to be drawn.
  Drawn present(Presentation::Output output = Presentation::Output::kept) {
    Drawn drawn;
    drawn.kind = presentation.present(machine, {1280, 960}, output,
                                      [&](const PixelRect& area, Presentation::Areas) { drawn.areas.push_back(area); });
    return drawn;
  }
  Presentation presentation;
};

TEST_F(PresentationTest, TheFirstFrameIsWholeThenOnlyChangesAreDrawnAndAskingTakesNothing) {
  EXPECT_TRUE(presentation.changed(machine));
  const Drawn first = present();
  ASSERT_EQ(first.kind, Presentation::Areas::whole);
  EXPECT_EQ(first.areas, (std::vector<PixelRect>{{0, 0, 1280, 960}}));

  EXPECT_FALSE(presentation.changed(machine));
  EXPECT_FALSE(present().kind) << "nothing changed, nothing drawn";

  set_pixel(10, 20, 4);
  EXPECT_TRUE(presentation.changed(machine));
  EXPECT_TRUE(presentation.changed(machine)) << "asking twice still sees it";
  const Drawn one = present();
  ASSERT_EQ(one.kind, Presentation::Areas::changed);
  EXPECT_EQ(one.areas, (std::vector<PixelRect>{{20, 40, 2, 2}})) << "the pixel at twice the size";

  // The resampled frame is what the host draws from: the pixel is there, in its colour.
  const pc::IndexedFrame& frame = presentation.frame();
  EXPECT_EQ(frame.at(10, 20), ega::pack(ega::ega_to_rgb(machine.video.palette_register(4))));
}

TEST_F(PresentationTest, AnOutputThatLostItsPictureOrAModeChangeGetsItWhole) {
  present();
  const Drawn lost = present(Presentation::Output::lost);
  EXPECT_EQ(lost.kind, Presentation::Areas::whole) << "even with nothing changed";
  EXPECT_EQ(lost.areas, (std::vector<PixelRect>{{0, 0, 1280, 960}}));

  machine.video.set_mode(pc::VideoMode::graphics_640x350);
  EXPECT_EQ(present().kind, Presentation::Areas::whole);
  EXPECT_EQ(presentation.resampler().source_size(), (pc::PixelSize{640, 350}));
}

}  // namespace
