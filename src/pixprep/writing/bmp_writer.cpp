/*
 * Builds a complete bitmap file in memory from an indexed picture. The sizes are worked out first,
 * because the header carries the file size and the pixel size ahead of the rows; headers, colour
 * table and rows are then appended to one buffer in file order.
 */
#include "pixprep/writing/bmp_writer.hpp"

#include <cassert>

#include "base/byte_writer.hpp"
#include "pixprep/rendering/display_colours.hpp"

namespace pixprep {

std::vector<std::uint8_t> encode_bmp(const IndexedImage& picture, const BmpLayout& layout) {
  const std::uint64_t row_bytes = bmp_row_bytes(picture.width);
  const std::uint64_t pixel_bytes = row_bytes * picture.height;
  // Pictures are limited to max_pixels, so every size fits the header's 32 bits.
  assert(bmp_pixel_offset + pixel_bytes <= UINT32_MAX);
  const auto file_bytes = static_cast<std::uint32_t>(bmp_pixel_offset + pixel_bytes);
  // Top-down is stored as a negative height in two's complement: 2 rows become 0xFFFFFFFE.
  const auto height = static_cast<std::uint32_t>(layout.top_down ? -std::int64_t{picture.height} : picture.height);

  base::ByteWriter out(file_bytes);
  out.u16(bmp::signature).u32(file_bytes).u16(0).u16(0).u32(bmp_pixel_offset);
  out.u32(bmp::info_header_bytes).u32(picture.width).u32(height).u16(1).u16(4).u32(bmp::compression_none);
  out.u32(static_cast<std::uint32_t>(pixel_bytes)).u32(layout.pixels_per_metre).u32(layout.pixels_per_metre);
  out.u32(16).u32(16);

  for (const Rgb& colour : display_colours()) out.u8(colour.b).u8(colour.g).u8(colour.r).u8(0);

  for (std::uint32_t stored = 0; stored < picture.height; ++stored) {
    const std::uint32_t row = layout.top_down ? stored : picture.height - 1 - stored;
    const std::size_t row_start = out.size();
    for (std::uint32_t x = 0; x < picture.width; x += 2) {
      const std::uint8_t left = picture.at(x, row) & 0x0F;
      const std::uint8_t right = x + 1 < picture.width ? picture.at(x + 1, row) & 0x0F : 0;
      out.u8(static_cast<std::uint8_t>(left << 4 | right));
    }
    // Pads by what the row still lacks of row_bytes: 5 pixels take 3 bytes, so 1 zero byte
    // follows.
    out.fill(row_start + row_bytes - out.size(), 0);
  }
  return std::move(out).take();
}

}  // namespace pixprep
