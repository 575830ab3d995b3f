#pragma once
// A clip as the 640 x 350 screen showed it. That screen is shown at 4:3, so each of its rows
// is 48/35 times as tall as a pixel is wide: the picture gets round(height x 48 / 35) rows,
// each new row the area average of the screen rows it covers, as the display scales them
// (a row repeated where one covers it whole, two blended where it straddles them).
#include "pixprep/image.hpp"

namespace pixprep {

RgbImage at_screen_aspect(const IndexedImage& display_picture);

}  // namespace pixprep
