#pragma once
// PNG export through libpng. A display picture becomes an indexed PNG of 4 bits a pixel whose
// palette is the sixteen display colours in display order, so a pixel's value in the PNG is
// its display index, as in a clip; a picture of other colours (a clip stretched to the
// screen's look blends rows) is written as 8-bit RGB.
#include <cstdint>
#include <span>
#include <vector>

#include "base/expected.hpp"
#include "pixprep/image.hpp"
#include "pixprep/scaling/fit.hpp"

namespace pixprep {

// How a display picture is written.
enum class PngColours { indexed, rgb };

// The PNG file's bytes, or why the encoder gave none.
base::Expected<std::vector<std::uint8_t>> encode_png(const IndexedImage& display_picture,
                                                     PngColours colours = PngColours::indexed);
base::Expected<std::vector<std::uint8_t>> encode_png(const RgbImage& picture);
// 8-bit red, green, blue and opacity, four bytes a pixel, rows from the top.
base::Expected<std::vector<std::uint8_t>> encode_png_rgba(Size size, std::span<const std::uint8_t> rgba);

}  // namespace pixprep
