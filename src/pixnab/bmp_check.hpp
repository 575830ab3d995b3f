#pragma once
// Whether a file can be drawn at all: an uncompressed 16-colour bitmap whose pixel data
// starts inside the file. Anything else would come out as noise, so it is refused up front.
#include <cstdint>

#include "base/expected.hpp"
#include "pixnab/bmp_header.hpp"

namespace pixnab {

// Whether the file can be drawn; if not, the reason, naming what was found.
// `header_bytes` is how many of the 54 header bytes the file held, `file_bytes` its length.
base::Expected<void> check_drawable(const BITMAPFILEHEADER& header, std::size_t header_bytes, std::uint64_t file_bytes);

}  // namespace pixnab
