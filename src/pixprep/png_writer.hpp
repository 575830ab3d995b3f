#pragma once
// PNG export of display-palette pictures: 8-bit RGB, each index shown as its display colour.
#include <cstdint>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

std::vector<std::uint8_t> encode_png(const IndexedImage& display_picture);

}  // namespace pixprep
