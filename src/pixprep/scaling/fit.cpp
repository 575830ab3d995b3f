#include "pixprep/scaling/fit.hpp"

#include <algorithm>
#include <span>

#include "pixprep/scaling/row_resampler.hpp"

namespace pixprep {

namespace {

// round(numerator / denominator) for positive values, at least 1.
std::uint32_t rounded_quotient(std::uint64_t numerator, std::uint64_t denominator) {
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, (2 * numerator + denominator) / (2 * denominator)));
}

}  // namespace

Size fit_to_screen(Size picture) {
  const std::uint64_t w = picture.width;
  const std::uint64_t h = picture.height;
  // s = 640 / w when 640 / w <= 480 / h, that is when 4 h <= 3 w (wider than 4:3).
  if (4 * h <= 3 * w) return Size{screen_width, rounded_quotient(h * screen_width * screen_height, w * square_height)};
  return Size{rounded_quotient(w * square_height, h), screen_height};
}

Size shrink_to_screen(Size picture) {
  if (picture.width > screen_width || picture.height > square_height) return fit_to_screen(picture);
  return Size{picture.width, rounded_quotient(std::uint64_t{picture.height} * screen_height, square_height)};
}

RgbImage resample(const RgbImage& image, Size size) {
  RowResampler resampler(image.width, image.height, size.width, size.height);
  for (std::uint32_t y = 0; y < image.height; ++y)
    resampler.add_row(std::span<const Rgb>(image.pixels).subspan(std::size_t{y} * image.width, image.width));
  return std::move(resampler).take();
}

}  // namespace pixprep
