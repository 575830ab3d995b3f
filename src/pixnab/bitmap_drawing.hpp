#pragma once
// Drawing a 16-colour bitmap straight from its file, one row read at a time and every pixel
// set with putpixel. Rows are taken at the file's row stride (each row padded to 4 bytes), so
// a bitmap of any width comes out upright; what lies beyond the screen is skipped.
#include <cstdint>
#include <vector>

#include "pixnab/bmp_header.hpp"
#include "pixnab/input_file.hpp"

namespace pixnab {

// Which part of the bitmap is drawn, and where its rows lie in the file.
struct BitmapExtent {
  std::uint32_t columns = 0;  // min(width, screen width)
  std::uint32_t rows = 0;     // min(height, screen height): the bottom rows of the picture
  std::uint64_t stride_bytes = 0;
  std::uint64_t first_row_offset = 0;  // of the first drawn row in file order
  bool top_down = false;               // file rows run from the top of the picture down
};

// The extent on a screen whose largest coordinates are max_x and max_y.
BitmapExtent bitmap_extent(const BITMAPFILEHEADER& header, std::int16_t max_x, std::int16_t max_y);

class BitmapDrawing {
 public:
  explicit BitmapDrawing(const BitmapExtent& extent);

  // Draws the extent from the file at screen rows 0 to rows - 1. Pixels whose bytes the file
  // does not hold are drawn in colour 0; the result tells whether there were any.
  bool draw(InputFile& file);

 private:
  BitmapExtent extent_;
  std::vector<std::uint8_t> row_;  // one row as read: the drawn bytes, and the padding when short
};

}  // namespace pixnab
