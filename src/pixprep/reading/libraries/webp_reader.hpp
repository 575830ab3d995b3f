#pragma once
// WebP pictures, decoded by libwebp, lossy or lossless, with or without opacity; of an
// animated one the first frame, laid on its canvas. A still picture is scaled by libwebp as
// it decodes where it is to be shrunk, so memory is the smaller picture's. The orientation of
// an EXIF chunk is honoured.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

// The bytes must outlive the reader.
Expected<PictureReaderPointer> open_webp(std::span<const std::uint8_t> file);

}  // namespace pixprep
