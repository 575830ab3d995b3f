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
// fill is refused: the file is cut short.
#include <cstdint>
#include <span>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

enum class RunLength { rle8, rle4 };

// The indexes, row-major from the top row, width x rows of them.
Expected<std::vector<std::uint8_t>> decode_bitmap_runs(std::span<const std::uint8_t> data, RunLength kind,
                                                       std::uint32_t width, std::uint32_t rows);

}  // namespace pixprep
