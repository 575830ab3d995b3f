#pragma once
// A JPEG decoded a row at a time by libjpeg and scaled down as the rows come (see
// streamed_pictures.hpp). Only the native build has libjpeg.
#include <cstdint>
#include <optional>
#include <span>

#include "pixprep/streamed_pictures.hpp"

namespace pixprep {

// The picture's size if the bytes begin as a JPEG whose header libjpeg reads.
std::optional<Size> jpeg_size(std::span<const std::uint8_t> file);

Expected<RgbImage> shrink_jpeg(std::span<const std::uint8_t> file, const TargetSize& target);

}  // namespace pixprep
