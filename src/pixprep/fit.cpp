/*
 * Works out sizes for a 640 x 350 screen that looks 4:3, and scales images by area averaging. The
 * two size functions share rounded_quotient; resample takes its size from the caller, gets the
 * shares for each axis from coverage and applies them in two passes. Pictures and new sizes must
 * have sides above 0.
 */
#include "pixprep/fit.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pixprep {

namespace {

// round(numerator / denominator) for positive values, at least 1.
std::uint32_t rounded_quotient(std::uint64_t numerator, std::uint64_t denominator) {
  // Doubling both terms rounds halves up in whole numbers: 7 / 2 becomes 16 / 4 = 4. Without the
  // floor of 1, a 3000 x 1 picture fitted to the screen would get 0 rows.
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (2 * numerator + denominator) / (2 * denominator)));
}

struct Tap {
  std::uint32_t source;
  float weight;
};

// For each of `to` new positions, the source positions it covers and their shares (summing
// to 1): new pixel i covers [i * from / to, (i + 1) * from / to) of the source.
std::vector<std::vector<Tap>> coverage(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<Tap>> taps(to);
  // From 5 to 2 the scale is 2.5: new pixel 0 covers sources 0, 1 and half of 2, with weights 0.4,
  // 0.4 and 0.2.
  const double scale = static_cast<double>(from) / to;
  for (std::uint32_t i = 0; i < to; ++i) {
    const double begin = i * scale;
    const double end = (i + 1) * scale;
    const auto first = static_cast<std::uint32_t>(std::floor(begin));
    const auto last = std::min<std::uint32_t>(from - 1, static_cast<std::uint32_t>(std::ceil(end)) - 1);
    for (std::uint32_t s = first; s <= last; ++s) {
      const double overlap = std::min<double>(end, s + 1.0) - std::max<double>(begin, s);
      if (overlap > 0) taps[i].push_back(Tap{s, static_cast<float>(overlap / scale)});
    }
  }
  return taps;
}

std::uint8_t to_channel(float value) {
  // Rounding to the nearest lets a sum of 254.9999, from weights that are not exact, still give
  // 255.
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

Size fit_to_screen(Size picture) {
  const std::uint64_t w = picture.width;
  const std::uint64_t h = picture.height;
  // s = 640 / w when 640 / w <= 480 / h, that is when 4 h <= 3 w (wider than 4:3).
  if (4 * h <= 3 * w) return Size{screen_width, rounded_quotient(h * 640 * 35, w * 48)};
  return Size{rounded_quotient(w * 480, h), screen_height};
}

Size shrink_to_screen(Size picture) {
  // The height is held against 480, not 350, because it is still in square pixels: 640 x 480
  // passes and becomes 640 x 350.
  if (picture.width > screen_width || picture.height > 480) return fit_to_screen(picture);
  return Size{picture.width, rounded_quotient(std::uint64_t{picture.height} * 35, 48)};
}

RgbImage resample(const RgbImage& image, Size size) {
  const auto across = coverage(image.width, size.width);
  const auto down = coverage(image.height, size.height);

  // Rows first, into floats, then columns.
  std::vector<float> rows(std::size_t{image.height} * size.width * 3);
  for (std::uint32_t y = 0; y < image.height; ++y)
    for (std::uint32_t x = 0; x < size.width; ++x) {
      float sum[3] = {0, 0, 0};
      for (const Tap& tap : across[x]) {
        const Rgb p = image.at(tap.source, y);
        sum[0] += tap.weight * p.r;
        sum[1] += tap.weight * p.g;
        sum[2] += tap.weight * p.b;
      }
      std::copy(sum, sum + 3, rows.begin() + (std::size_t{y} * size.width + x) * 3);
    }

  RgbImage out{size.width, size.height, std::vector<Rgb>(std::size_t{size.width} * size.height)};
  for (std::uint32_t y = 0; y < size.height; ++y)
    for (std::uint32_t x = 0; x < size.width; ++x) {
      float sum[3] = {0, 0, 0};
      for (const Tap& tap : down[y])
        for (int c = 0; c < 3; ++c) sum[c] += tap.weight * rows[(std::size_t{tap.source} * size.width + x) * 3 + c];
      // Channels are rounded to bytes only here; rounding between the passes as well would add a
      // second error.
      out.pixels[std::size_t{y} * size.width + x] = Rgb{to_channel(sum[0]), to_channel(sum[1]), to_channel(sum[2])};
    }
  return out;
}

}  // namespace pixprep
