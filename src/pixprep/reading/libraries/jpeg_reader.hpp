#pragma once
// JPEG pictures, decoded a row at a time by libjpeg-turbo, at 1/2, 1/4 or 1/8 of their size
// where that still leaves what the shrinking needs. Data that ends early or is damaged is
// refused, never filled in: libjpeg carries on over such data with grey or smeared blocks
// and only warns. The EXIF orientation of APP1 is honoured.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

// The bytes must outlive the reader.
Expected<PictureReaderPointer> open_jpeg(std::span<const std::uint8_t> file);

}  // namespace pixprep
