// imagesize, getimage and putimage. The block bytes are a file format, so they are built here
// bit by bit as the layout gives them, whatever the screen memory looks like: the screen holds
// one colour index per byte, the block one bit per pixel in each of four planes. Eight pixels
// are packed or unpacked at a time, so a full-width block costs about as much as a copy.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "graphics/graphics.hpp"
#include "graphics/image_block.hpp"
#include "graphics/library_state.hpp"
#include "pc/machine.hpp"

namespace {

using graphics_library::library;

constexpr std::uint64_t low_bit_of_each_byte = 0x0101010101010101;

std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void store_le64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Bit `plane` of eight pixels (pixel i in byte i of `pixels`) as one plane byte, pixel 0 in
// bit 7. The multiplication moves bit 0 of byte i to bit 63 - i with no two terms colliding.
std::uint8_t gather_plane(std::uint64_t pixels, int plane) {
  return static_cast<std::uint8_t>((((pixels >> plane) & low_bit_of_each_byte) * 0x8040201008040201) >> 56);
}

// One plane byte spread out: bit 7 - i becomes bit 0 of byte i.
constexpr std::array<std::uint64_t, 256> make_spread_table() {
  std::array<std::uint64_t, 256> table{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      if (b & (0x80 >> i)) table[b] |= std::uint64_t{1} << (8 * i);
  return table;
}
constexpr std::array<std::uint64_t, 256> spread = make_spread_table();

// One pixel row into its four plane rows (planes 3, 2, 1, 0, each `plane_row_bytes` long).
// Unused bits of the last byte stay 0 because the pixels past the width are taken as 0.
void pack_row(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out) {
  const std::uint32_t whole = width / 8;
  for (std::uint32_t k = 0; k < whole; ++k) {
    const std::uint64_t v = load_le64(pixels + 8 * k);
    out[k] = gather_plane(v, 3);
    out[plane_row_bytes + k] = gather_plane(v, 2);
    out[2 * plane_row_bytes + k] = gather_plane(v, 1);
    out[3 * plane_row_bytes + k] = gather_plane(v, 0);
  }
  if (const std::uint32_t rest = width % 8; rest != 0) {
    std::uint8_t last[8] = {};
    std::copy_n(pixels + 8 * whole, rest, last);
    const std::uint64_t v = load_le64(last);
    out[whole] = gather_plane(v, 3);
    out[plane_row_bytes + whole] = gather_plane(v, 2);
    out[2 * plane_row_bytes + whole] = gather_plane(v, 1);
    out[3 * plane_row_bytes + whole] = gather_plane(v, 0);
  }
}

std::uint64_t unpack_eight(const std::uint8_t* planes, std::size_t plane_row_bytes, std::size_t k) {
  return (spread[planes[k]] << 3) | (spread[planes[plane_row_bytes + k]] << 2) |
         (spread[planes[2 * plane_row_bytes + k]] << 1) | spread[planes[3 * plane_row_bytes + k]];
}

std::uint64_t combine(std::uint64_t screen, std::uint64_t block, std::int16_t op) {
  switch (op) {
    case put_copy: return block;
    case put_xor: return screen ^ block;
    case put_or: return screen | block;
    case put_and: return screen & block;
    case put_not: return block ^ (0x0F * low_bit_of_each_byte);
  }
  return screen;
}

// Draws one block row onto `width` screen pixels starting at `screen`.
void unpack_row(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, std::int16_t op,
                std::uint8_t* screen) {
  const std::uint32_t whole = width / 8;
  for (std::uint32_t k = 0; k < whole; ++k) {
    std::uint8_t* dst = screen + 8 * k;
    const std::uint64_t block = unpack_eight(planes, plane_row_bytes, k);
    store_le64(dst, op == put_copy ? block : combine(load_le64(dst), block, op));
  }
  if (const std::uint32_t rest = width % 8; rest != 0) {
    // Only the pixels the block has: its unused bits never reach the screen.
    std::uint8_t* dst = screen + 8 * whole;
    std::uint8_t current[8] = {};
    std::copy_n(dst, rest, current);
    std::uint8_t drawn[8];
    store_le64(drawn, combine(load_le64(current), unpack_eight(planes, plane_row_bytes, whole), op));
    std::copy_n(drawn, rest, dst);
  }
}

void write_le16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::uint16_t imagesize(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
  const auto width = static_cast<std::uint32_t>(std::abs(right - left) + 1);
  const auto height = static_cast<std::uint32_t>(std::abs(bottom - top) + 1);
  const std::size_t length = image_block::length_for(width, height);
  if (length > image_block::max_length) {
    library().last_error = graphics_generic_error;
    return 0xFFFF;
  }
  return static_cast<std::uint16_t>(length);
}

void getimage(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
              std::span<std::uint8_t> bitmap) {
  // Corners are ordered as unsigned values, so a negative corner makes a very wide block that
  // will not fit the buffer imagesize sized: then nothing at all is written.
  const auto ux0 = static_cast<std::uint16_t>(left), ux1 = static_cast<std::uint16_t>(right);
  const auto uy0 = static_cast<std::uint16_t>(top), uy1 = static_cast<std::uint16_t>(bottom);
  const std::uint16_t x0 = std::min(ux0, ux1), x1 = std::max(ux0, ux1);
  const std::uint16_t y0 = std::min(uy0, uy1), y1 = std::max(uy0, uy1);
  const image_block::Geometry geometry{std::uint32_t{x1} - x0 + 1, std::uint32_t{y1} - y0 + 1};
  if (geometry.block_bytes() > bitmap.size()) return;
  graphics_library::require_graphics_screen();

  const auto& lib = library();
  const pc::VideoMemory& video = pc::machine().video;
  const auto screen = video.pixels();
  const long screen_left = lib.viewport.left + long{x0};
  const long screen_top = lib.viewport.top + long{y0};
  const long screen_width = lib.max_x + 1;
  const long screen_height = lib.max_y + 1;
  const bool wholly_on_screen =
      screen_left + geometry.width <= screen_width && screen_top + geometry.height <= screen_height;

  std::uint8_t* out = bitmap.data();
  write_le16(out, geometry.width - 1);
  write_le16(out + 2, geometry.height - 1);
  out += image_block::header_bytes;
  const std::size_t plane_row_bytes = geometry.plane_row_bytes();
  const std::size_t row_bytes = image_block::plane_count * plane_row_bytes;

  if (wholly_on_screen) {
    for (std::uint32_t y = 0; y < geometry.height; ++y, out += row_bytes)
      pack_row(screen.data() + (screen_top + y) * pc::max_width + screen_left, geometry.width, plane_row_bytes, out);
    return;
  }
  // Partly or wholly off the screen: pixels beyond its edges are taken as colour 0.
  std::vector<std::uint8_t> row(geometry.width);
  for (std::uint32_t y = 0; y < geometry.height; ++y, out += row_bytes) {
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    const long sy = screen_top + y;
    if (sy < screen_height) {
      const long first = screen_left;
      const long last = std::min<long>(screen_left + geometry.width, screen_width);
      for (long sx = first; sx < last; ++sx) row[sx - screen_left] = screen[sy * pc::max_width + sx];
    }
    pack_row(row.data(), geometry.width, plane_row_bytes, out);
  }
}

void putimage(std::int16_t left, std::int16_t top, std::span<const std::uint8_t> bitmap, std::int16_t op) {
  if (op < put_copy || op > put_not) return;
  const std::optional<image_block::Geometry> geometry = image_block::read_header(bitmap);
  // A block whose rows are not all in the buffer is not drawn: nothing is read past it.
  if (!geometry || geometry->block_bytes() > bitmap.size()) return;
  if (left < 0 || top < 0) return;
  const auto& lib = library();
  const long screen_left = lib.viewport.left + long{left};
  const long screen_top = lib.viewport.top + long{top};
  // A block that does not fit across is left out whole; rows below the last one are dropped.
  if (screen_left + static_cast<long>(geometry->width) - 1 > lib.max_x) return;
  const long rows = std::min<long>(geometry->height, lib.max_y - screen_top + 1);
  if (rows <= 0) return;
  graphics_library::require_graphics_screen();

  pc::VideoMemory& video = pc::machine().video;
  const auto screen = video.pixels();
  const std::size_t plane_row_bytes = geometry->plane_row_bytes();
  const std::size_t row_bytes = image_block::plane_count * plane_row_bytes;
  const std::uint8_t* in = bitmap.data() + image_block::header_bytes;
  for (long y = 0; y < rows; ++y, in += row_bytes)
    unpack_row(in, geometry->width, plane_row_bytes, op, screen.data() + (screen_top + y) * pc::max_width + screen_left);
  video.touch();
}
