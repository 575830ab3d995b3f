#pragma once
// Run-length compressed bitmap pixels (RLE8 for 8 bits a pixel, RLE4 for 4), as ImageMagick
// and Windows write palette pictures. The data is pairs of bytes, rows from the bottom up:
//   n > 0, v       a run of n pixels: v each (RLE8), or v's high and low nibble in turn (RLE4)
//   0, 0           end of the row
//   0, 1           end of the picture
//   0, 2, dx, dy   skip dx pixels right and dy rows up
//   0, n >= 3      n pixels as they stand: n bytes (RLE8) or n nibbles, high first (RLE4),
//                  padded to an even number of bytes
// Pixels a run skips or never reaches are index 0, as other readers leave them. Runs past the
// right edge are cut there. Data that ends before the end-of-picture mark with rows still to
// fill is refused: the file is cut short. Rows are decoded one at a time, so a tall picture
// costs one row of memory.
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_reader.hpp"
#include "pixprep/image.hpp"

namespace pixprep {

enum class RunLength { rle8, rle4 };

class BitmapRuns {
 public:
  BitmapRuns(std::span<const std::uint8_t> data, RunLength kind, std::uint32_t width);

  // The indexes of the next row, from the bottom, `width` of them.
  Expected<void> next_row(std::span<std::uint8_t> indexes);

 private:
  void put(std::span<std::uint8_t> indexes, std::uint8_t index);

  base::ByteReader in_;
  RunLength kind_;
  std::uint32_t width_;
  std::uint64_t rows_given_ = 0;
  // Where the next pixel goes. Wide enough that no run of runs or skips in a file of any
  // length wraps them round.
  std::uint64_t x_ = 0, row_ = 0;
  bool finished_ = false;  // the end-of-picture mark was read
};

}  // namespace pixprep
