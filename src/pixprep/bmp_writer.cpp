/*
 * Builds a complete 4-bit bitmap file in memory: headers, the colour table, then the pixels packed
 * two to a byte. The sizes are worked out first because the headers carry them ahead of the pixels
 * they describe.
 */
#include "pixprep/bmp_writer.hpp"

#include <cassert>

#include "pixprep/display_colours.hpp"

namespace pixprep {

namespace {

// Low byte first, as the format stores numbers: 0x1234 goes out as 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> encode_bmp(const IndexedImage& picture) {
  const std::uint64_t row_bytes = bmp_row_bytes(picture.width);
  const std::uint64_t pixel_bytes = row_bytes * picture.height;
  // Pictures are limited to max_pixels, so every size fits the header's 32 bits.
  assert(bmp_pixel_offset + pixel_bytes <= UINT32_MAX);
  const auto file_bytes = static_cast<std::uint32_t>(bmp_pixel_offset + pixel_bytes);

  std::vector<std::uint8_t> out;
  out.reserve(file_bytes);
  out.push_back('B');
  out.push_back('M');
  put32(out, file_bytes);
  put16(out, 0);
  put16(out, 0);
  put32(out, bmp_pixel_offset);

  put32(out, 40);
  put32(out, picture.width);
  put32(out, picture.height);
  put16(out, 1);
  put16(out, 4);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(pixel_bytes));
  put32(out, 0);
  put32(out, 0);
  put32(out, 16);
  put32(out, 16);

  for (const Rgb& colour : display_colours()) {
    out.push_back(colour.b);
    out.push_back(colour.g);
    out.push_back(colour.r);
    out.push_back(0);
  }

  // Bottom row first. Testing before the decrement lets the unsigned counter stop after row 0, and
  // writes no rows at height 0.
  for (std::uint32_t row = picture.height; row-- > 0;) {
    const std::size_t row_start = out.size();
    for (std::uint32_t x = 0; x < picture.width; x += 2) {
      const std::uint8_t left = picture.at(x, row) & 0x0F;
      const std::uint8_t right = x + 1 < picture.width ? picture.at(x + 1, row) & 0x0F : 0;
      out.push_back(static_cast<std::uint8_t>(left << 4 | right));
    }
    // A width of 5 packs into 3 bytes, which a zero extends to the 4 the format wants.
    out.resize(row_start + row_bytes, 0);
  }
  return out;
}

}  // namespace pixprep
