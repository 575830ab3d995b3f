#pragma once
// Dithering that chooses each pixel for how the light of the picture looks from a viewing
// distance: direct binary search in linear light.
//
// Each pixel may take only the display colours of its colour's mixture (light_mixtures.hpp:
// at most four, all near it), so no pixel takes a hue foreign to its neighbourhood, and a
// pixel whose colour is a display colour keeps it: flat areas of a display colour stay flat
// and a picture already in the sixteen colours comes out unchanged. The eye is modelled as
// blurs of the error in opponent light: lightness with Gaussians of sigma 1 and 0.6 pixels,
// the two colour channels, which the eye resolves more coarsely, red-green with one of 1 and
// yellow-blue, coarser still, with one of 1.3, and the picture seen from afar as the error
// summed over cells of 4 x 4 pixels, blurred over a cell; beside the light, with a small
// weight, lightness on the eye's own scale (L*) blurred over a pixel, as neighbouring dots are
// compared when the window's enlargement shows them apart. The rendering starts as an ordered
// dither of the mixtures (a checkerboard where two colours share equally), but in a flat area
// of two colours, the smaller under an eighth, with that colour's dots on a lattice
// (sparse_lattice.hpp), which may then only swap; then every pixel in turn takes whichever of
// its colours (or swaps with whichever neighbour) most lowers the sum of the squared blurred
// errors, pass after pass until no pixel improves or 6 passes are done (more change the look
// by nothing the quality benchmark can measure); after the first, only where something
// changed nearby.
// Deterministic: the same picture always gives the same pixels.
#include <cstdint>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

// Display indexes for each pixel, row-major.
std::vector<std::uint8_t> binary_search_dither(const RgbImage& image);

}  // namespace pixprep
