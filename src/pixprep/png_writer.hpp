#pragma once
// PNG export: 8-bit RGB; a display-palette picture has each index shown as its display colour.
#include <cstdint>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

// Empty if the encoder fails.
std::vector<std::uint8_t> encode_png(const IndexedImage& display_picture);
std::vector<std::uint8_t> encode_png(const RgbImage& picture);

}  // namespace pixprep
