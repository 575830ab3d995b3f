#pragma once
// Resampling by area, fed one source row at a time, so that a picture too large to hold whole
// can be scaled down as it is decoded. Each new pixel is the average of the part of the
// picture it covers. It keeps only the new picture's sums and one row, never the source, and
// works out which new pixels a source pixel covers as it comes, so that memory does not grow
// with the source's size on either side (a picture 1 pixel wide and 33 million tall).
#include <cstdint>
#include <span>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

class RowResampler {
 public:
  RowResampler(std::uint32_t from_width, std::uint32_t from_height, std::uint32_t to_width, std::uint32_t to_height);

  // The next source row, from the top, from_width pixels.
  void add_row(std::span<const Rgb> row);
  // The new picture; rows never given count as black.
  RgbImage take() &&;

 private:
  // New pixel i of `to` covers [i * from / to, (i + 1) * from / to) of the source; each
  // source pixel s that overlaps it gives it the overlap's share. Calls `give(i, share)`
  // for each new pixel source pixel s overlaps.
  template <typename Give>
  static void coverage(std::uint32_t s, std::uint32_t from, std::uint32_t to, Give&& give);

  std::uint32_t from_width_, from_height_, to_width_, to_height_;
  std::vector<float> row_;   // the current source row, resampled across
  std::vector<float> sums_;  // the new picture, 3 channels a pixel
  std::uint32_t next_row_ = 0;
};

}  // namespace pixprep
