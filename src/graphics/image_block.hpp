#pragma once
// The geometry of an image block, the picture record getimage writes and putimage draws:
// two little-endian words (width - 1, height - 1), then per row four plane rows (planes 3, 2,
// 1, 0) of B = ceil(width / 8) bytes, leftmost pixel in the most significant bit. Its length,
// as imagesize counts it, is the block's size S plus 2 bytes that carry nothing.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_reader.hpp"
#include "base/expected.hpp"

namespace image_block {

inline constexpr std::size_t header_bytes = 4;
inline constexpr std::size_t plane_count = 4;
inline constexpr std::size_t trailing_bytes = 2;     // counted by imagesize, never written by getimage
inline constexpr std::uint16_t max_length = 0xFFFF;  // a length is an unsigned 16-bit count
inline constexpr std::uint32_t max_side = 0x10000;   // the header keeps width - 1 and height - 1 in 16 bits

// Bytes of one row of one plane.
constexpr std::size_t plane_row_bytes(std::uint32_t width) { return (std::size_t{width} + 7) / 8; }
// All four plane rows of one pixel row.
constexpr std::size_t row_bytes(std::uint32_t width) { return plane_count * plane_row_bytes(width); }
// S: the header and every row. Widths and heights up to 65,536 cannot overflow a size_t.
constexpr std::size_t block_bytes(std::uint32_t width, std::uint32_t height) {
  return header_bytes + row_bytes(width) * height;
}
// The imagesize count, S + 2 (which may exceed max_length: the caller decides).
constexpr std::size_t length_for(std::uint32_t width, std::uint32_t height) {
  return block_bytes(width, height) + trailing_bytes;
}
// The most rows of this width that one block holds.
constexpr std::size_t max_rows(std::uint32_t width) {
  return (max_length - header_bytes - trailing_bytes) / row_bytes(width);
}

struct Geometry {
  std::uint32_t width;   // 1 .. max_side
  std::uint32_t height;  // 1 .. max_side
  std::size_t plane_row_bytes() const { return image_block::plane_row_bytes(width); }
  std::size_t block_bytes() const { return image_block::block_bytes(width, height); }
};

// The width and height a block's header gives; a failure if fewer than its 4 bytes are there.
// The rows are not checked: compare block_bytes() with the bytes at hand.
inline base::Expected<Geometry> read_header(std::span<const std::uint8_t> bytes) {
  std::uint16_t width_less_one = 0;
  std::uint16_t height_less_one = 0;
  if (auto read = base::ByteReader(bytes).read_fields(width_less_one, height_less_one); !read.ok())
    return read.failed();
  return Geometry{std::uint32_t{width_less_one} + 1, std::uint32_t{height_less_one} + 1};
}

}  // namespace image_block
