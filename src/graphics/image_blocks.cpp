// imagesize, getimage and putimage. The block bytes are a file format, so they are built as the
// layout gives them whatever the screen memory looks like: the screen holds one colour index
// per byte, the block one bit per pixel in each of four planes.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/byte_writer.hpp"
#include "graphics/graphics.hpp"
#include "graphics/image_block.hpp"
#include "graphics/library_state.hpp"
#include "graphics/plane_rows.hpp"
#include "pc/machine.hpp"

namespace {

using graphics_library::library;

// Blocks at least this wide are compared row by row with what they replace (see putimage).
constexpr std::uint32_t compared_from_width = 32;

}  // namespace

std::uint16_t imagesize(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
  const auto width = static_cast<std::uint32_t>(std::abs(right - left) + 1);
  const auto height = static_cast<std::uint32_t>(std::abs(bottom - top) + 1);
  const std::size_t length = image_block::length_for(width, height);
  if (length > image_block::max_length) {
    library().last_error = graphics_generic_error;
    return image_block::max_length;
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
  graphics_library::require_graphics_screen();
  if (geometry.block_bytes() > bitmap.size()) return;

  const auto& lib = library();
  const pc::VideoMemory& video = pc::machine().video;
  const auto screen = video.pixels();
  const long screen_left = lib.viewport.left + long{x0};
  const long screen_top = lib.viewport.top + long{y0};
  const long screen_width = lib.max_x + 1;
  const long screen_height = lib.max_y + 1;
  const bool wholly_on_screen =
      // Signed sums, also where long has 32 bits (WebAssembly).
      screen_left + static_cast<long>(geometry.width) <= screen_width &&
      screen_top + static_cast<long>(geometry.height) <= screen_height;

  base::store_little_endian<std::uint16_t>(bitmap.subspan<0, 2>(), static_cast<std::uint16_t>(geometry.width - 1));
  base::store_little_endian<std::uint16_t>(bitmap.subspan<2, 2>(), static_cast<std::uint16_t>(geometry.height - 1));
  std::uint8_t* out = bitmap.data() + image_block::header_bytes;
  const std::size_t plane_row_bytes = geometry.plane_row_bytes();
  const std::size_t row_bytes = image_block::plane_count * plane_row_bytes;

  if (wholly_on_screen) {
    for (std::uint32_t y = 0; y < geometry.height; ++y, out += row_bytes)
      plane_rows::pack(screen.data() + (screen_top + y) * pc::max_width + screen_left, geometry.width, plane_row_bytes,
                       out);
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
    plane_rows::pack(row.data(), geometry.width, plane_row_bytes, out);
  }
}

void putimage(std::int16_t left, std::int16_t top, std::span<const std::uint8_t> bitmap, std::int16_t op) {
  if (op < put_copy || op > put_not) return;
  const base::Expected<image_block::Geometry> geometry = image_block::read_header(bitmap);
  // A block whose rows are not all in the buffer is not drawn: nothing is read past it.
  if (!geometry.ok() || geometry->block_bytes() > bitmap.size()) return;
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
  constexpr plane_rows::Combine combine_for_op[] = {plane_rows::Combine::copy, plane_rows::Combine::exclusive_or,
                                                    plane_rows::Combine::inclusive_or, plane_rows::Combine::and_,
                                                    plane_rows::Combine::copy_inverted};
  const plane_rows::Combine how = combine_for_op[op];
  // A narrow block (a band's edge) covers little: recorded whole, it costs less than comparing.
  if (geometry->width < compared_from_width) {
    for (long y = 0; y < rows; ++y, in += row_bytes)
      plane_rows::unpack(in, geometry->width, plane_row_bytes, how,
                         screen.data() + (screen_top + y) * pc::max_width + screen_left);
    video.touch({static_cast<int>(screen_left), static_cast<int>(screen_top), static_cast<int>(geometry->width),
                 static_cast<int>(rows)});
    return;
  }
  // Each row as it was, so that only the pixels the block really changed are presented again.
  std::vector<std::uint8_t> before(geometry->width);
  for (long y = 0; y < rows; ++y, in += row_bytes) {
    std::uint8_t* row = screen.data() + (screen_top + y) * pc::max_width + screen_left;
    std::copy_n(row, before.size(), before.begin());
    plane_rows::unpack(in, geometry->width, plane_row_bytes, how, row);
    video.touch_row_changes(static_cast<int>(screen_left), static_cast<int>(screen_top + y), before);
  }
}
