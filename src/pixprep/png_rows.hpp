#pragma once
// A PNG decoded a row at a time by libpng and scaled down as the rows come (see
// streamed_pictures.hpp). Only the native build has libpng. An interlaced PNG sends its rows
// in seven passes over the whole picture, so it cannot be read this way and is refused.
#include <cstdint>
#include <optional>
#include <span>

#include "pixprep/streamed_pictures.hpp"

namespace pixprep {

// The picture's size if the bytes begin as a PNG whose header libpng reads.
std::optional<Size> png_size(std::span<const std::uint8_t> file);

Expected<RgbImage> shrink_png(std::span<const std::uint8_t> file, const TargetSize& target, Rgb background);

}  // namespace pixprep
