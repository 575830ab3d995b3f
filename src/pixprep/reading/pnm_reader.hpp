#pragma once
// Netpbm pictures on our own byte reader: PBM, PGM and PPM, plain (P1, P2, P3: numbers as
// text) or raw (P4, P5, P6), with samples of 8 bits, or of 16 bits stored most significant
// byte first where the largest value is over 255. The header is the magic number, then
// width, height and (but for bitmaps) the largest value, as decimal numbers between white
// space and '#' comments, and one white-space byte before raw pixels.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

bool looks_like_pnm(std::span<const std::uint8_t> file);

// The bytes must outlive the reader.
Expected<PictureReaderPointer> open_pnm(std::span<const std::uint8_t> file);

}  // namespace pixprep
