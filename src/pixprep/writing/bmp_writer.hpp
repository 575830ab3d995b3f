#pragma once
// Writes the bitmap pixnab draws: uncompressed, 4 bits a pixel, bottom-up.
//   offset 0   file header, 14 bytes: "BM", file size, 0, 0, pixel offset 118
//   offset 14  information header, 40 bytes: 40, width, height (negated when top-down),
//              1 plane, 4 bits, no compression, pixel bytes, pixels per metre across and
//              down (0, "not given", unless told), 16 colours, 16 important
//   offset 54  colour table, 16 x 4 bytes: blue, green, red, 0 of each display colour
//   offset 118 rows, bottom row first (top row first when top-down), two pixels a byte (left
//              one in the high nibble), each row padded with zero bytes to a multiple of 4
// The pixel values are display palette indexes, which is all pixnab reads; the colour table
// is there so that any other program shows the same colours.
#include <cstdint>
#include <vector>

#include "base/bmp_format.hpp"
#include "pixprep/image.hpp"

namespace pixprep {

inline constexpr std::uint32_t bmp_pixel_offset = bmp::headers_bytes + 16 * bmp::colour_entry_bytes;

// Bytes of one stored row of a 4-bit bitmap `width` pixels wide.
constexpr std::uint64_t bmp_row_bytes(std::uint32_t width) { return bmp::row_bytes(width); }

// What a writer may choose beyond the picture; the defaults are what pixprep writes.
struct BmpLayout {
  bool top_down = false;
  std::uint32_t pixels_per_metre = 0;
};

// The whole file for a picture of display indexes (each below 16).
std::vector<std::uint8_t> encode_bmp(const IndexedImage& display_picture, const BmpLayout& layout = {});

}  // namespace pixprep
