#pragma once
// Whether a file can be drawn at all: an uncompressed 16-colour bitmap whose pixel data
// starts inside the file. Anything else would come out as noise, so it is refused up front.
#include <cstdint>
#include <optional>
#include <string>

#include "pixnab/bmp_header.hpp"

namespace pixnab {

// The reason the file cannot be drawn, naming what was found; none when it can be.
// `header_bytes` is how many of the 54 header bytes the file held, `file_bytes` its length.
std::optional<std::string> bmp_refusal(const BITMAPFILEHEADER& header, std::size_t header_bytes, std::uint64_t file_bytes);

}  // namespace pixnab
