#pragma once
// TIFF pictures, decoded by libtiff (every colour layout its RGBA interface takes: grey,
// palette, RGB, CMYK, YCbCr, with any of its compressions), a band of rows at a time: a
// strip or a row of tiles. The first picture of a multi-page file is taken, and its
// orientation tag honoured.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

// The bytes must outlive the reader.
Expected<PictureReaderPointer> open_tiff(std::span<const std::uint8_t> file);

}  // namespace pixprep
