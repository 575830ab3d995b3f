#include "pixnab/bitmap_drawing.hpp"

#include <algorithm>
#include <span>

#include "base/bmp_format.hpp"
#include "graphics/graphics.hpp"

namespace pixnab {

namespace {

// Rows up to this length are read whole, padding included, so the file is read straight
// through; a wider row is read up to the screen's edge and the rest skipped with a seek.
constexpr std::uint64_t whole_row_limit_bytes = 4096;

}  // namespace

BitmapExtent bitmap_extent(const BITMAPFILEHEADER& header, std::int16_t max_x, std::int16_t max_y) {
  BitmapExtent e;
  const auto screen_columns = static_cast<std::uint32_t>(max_x + 1);
  const auto screen_rows = static_cast<std::uint32_t>(max_y + 1);
  const auto signed_height = static_cast<std::int32_t>(header.biHeight);
  e.top_down = signed_height < 0;
  // Negating in 64 bits: the most negative height has no 32-bit opposite.
  const auto height = static_cast<std::uint32_t>(e.top_down ? -std::int64_t{signed_height} : signed_height);
  e.columns = std::min(header.biWidth, screen_columns);
  e.rows = std::min(height, screen_rows);
  e.stride_bytes = bmp::row_bytes(header.biWidth);
  // The bottom rows of the picture come first in a bottom-up file and last in a top-down one.
  e.first_row_offset = header.bfOffBits;
  if (e.top_down) e.first_row_offset += std::uint64_t{height - e.rows} * e.stride_bytes;
  return e;
}

BitmapDrawing::BitmapDrawing(const BitmapExtent& extent) : extent_(extent) {
  const std::uint64_t drawn_bytes = (std::uint64_t{extent.columns} + 1) / 2;
  const std::uint64_t read_bytes = extent.stride_bytes <= whole_row_limit_bytes ? extent.stride_bytes : drawn_bytes;
  row_.resize(static_cast<std::size_t>(std::max(read_bytes, drawn_bytes)));
}

bool BitmapDrawing::draw(InputFile& file) {
  if (extent_.columns == 0 || extent_.rows == 0) return false;
  const std::size_t drawn_bytes = (extent_.columns + 1) / 2;
  const bool whole_rows = row_.size() == extent_.stride_bytes;
  bool missing = false;
  file.seek(extent_.first_row_offset);
  for (std::uint32_t r = 0; r < extent_.rows; ++r) {
    if (!whole_rows) file.seek(extent_.first_row_offset + r * extent_.stride_bytes);
    const std::size_t got = file.read(row_);
    if (got < drawn_bytes) {
      std::fill(row_.begin() + static_cast<std::ptrdiff_t>(got), row_.end(), std::uint8_t{0});
      missing = true;
    }
    const auto y = static_cast<std::int16_t>(extent_.top_down ? r : extent_.rows - 1 - r);
    for (std::uint32_t x = 0; x < extent_.columns; x += 2) {
      const std::uint8_t color = row_[x / 2];
      putpixel(static_cast<std::int16_t>(x), y, static_cast<std::int16_t>(color >> 4));
      if (x + 1 < extent_.columns)
        putpixel(static_cast<std::int16_t>(x + 1), y, static_cast<std::int16_t>(color & 0x0F));
    }
  }
  return missing;
}

}  // namespace pixnab
