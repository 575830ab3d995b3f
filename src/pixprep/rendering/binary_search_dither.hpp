#pragma once
// Dithering that chooses each pixel for how the light of the picture looks from a viewing
// distance: direct binary search in linear light.
//
// The eye is modelled as blurs of the opponent light (light_mixtures.hpp): lightness with a
// Gaussian of sigma 1.2 pixels, the two colour channels, which the eye resolves more
// coarsely, with one of 2.0. Each pixel may take only the display colours of its own colour's
// mixture (at most four, all near it), so no pixel takes a hue foreign to its neighbourhood,
// and a pixel whose colour is a display colour keeps it: flat areas of a display colour stay
// flat and a picture already in the sixteen colours comes out unchanged. The rendering starts
// as an ordered dither of those mixtures (a checkerboard where two colours share equally),
// then every pixel in turn takes whichever of its colours (or swaps with whichever
// neighbour) most lowers the squared difference between the blurred rendering and the
// blurred picture, pass after pass until no pixel improves or 8 passes are done.
// Deterministic: the same picture always gives the same pixels.
#include <cstdint>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

// Display indexes for each pixel, row-major.
std::vector<std::uint8_t> binary_search_dither(const RgbImage& image);

}  // namespace pixprep
