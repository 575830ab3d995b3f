#pragma once
// Resampling by area, fed one source row at a time, so that a picture too large to hold whole
// can be scaled down as it is decoded. Each new pixel is the average of the part of the
// picture it covers. It keeps only the new picture's sums, never the source.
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
  struct Tap {
    std::uint32_t target;  // the new pixel (across) or row (down) a source one goes into
    float weight;          // its share of that new pixel
  };
  // For each source position, the new positions it covers and their shares.
  static std::vector<std::vector<Tap>> coverage(std::uint32_t from, std::uint32_t to);

  std::uint32_t to_width_, to_height_;
  std::vector<std::vector<Tap>> across_, down_;
  std::vector<float> row_;   // the current source row, resampled across
  std::vector<float> sums_;  // the new picture, 3 channels a pixel
  std::uint32_t next_row_ = 0;
};

}  // namespace pixprep
