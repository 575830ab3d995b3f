#pragma once
// Dithering that chooses each pixel for how the picture looks from a viewing distance:
// direct binary search. The eye is modelled as a Gaussian blur of sigma 1.5 pixels in CIE
// Lab; the rendering starts as serpentine error diffusion in Lab, then every pixel in turn
// takes whichever of the sixteen colours (or swaps with whichever neighbour) most lowers the
// squared difference between the blurred rendering and the blurred picture, pass after pass
// until no pixel improves (at most 8 passes; later ones change almost nothing). A picture
// already in the display colours has no difference to lower, so it comes out unchanged.
#include <cstdint>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

// Display indexes for each pixel, row-major.
std::vector<std::uint8_t> binary_search_dither(const RgbImage& image);

}  // namespace pixprep
