#pragma once
// PNG export, into memory: 8-bit RGB or RGBA rows, top row first.
#include <cstdint>
#include <span>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

// A display-palette picture, each index shown as its display colour, as 8-bit RGB.
Expected<std::vector<std::uint8_t>> encode_png(const IndexedImage& display_picture);

// Pixels of `channels` bytes each (3: RGB, 4: RGBA), row after row from the top.
Expected<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height, int channels,
                                               std::span<const std::uint8_t> pixels);

}  // namespace pixprep
