#include "pixprep/scaling/row_resampler.hpp"

#include <algorithm>
#include <cmath>

namespace pixprep {

namespace {

std::uint8_t to_channel(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

template <typename Give>
void RowResampler::coverage(std::uint32_t s, std::uint32_t from, std::uint32_t to, Give&& give) {
  const double scale = static_cast<double>(from) / to;
  // The new pixels whose span can overlap [s, s + 1): from the one holding s to the one
  // holding s + 1, each checked below against its own span.
  const auto first = static_cast<std::uint32_t>(std::min<double>(to - 1, std::floor(s / scale)));
  const auto last = static_cast<std::uint32_t>(std::min<double>(to - 1, std::floor((s + 1.0) / scale)));
  for (std::uint32_t i = first > 0 ? first - 1 : 0; i <= last; ++i) {
    const double begin = i * scale;
    const double end = (i + 1) * scale;
    const double overlap = std::min<double>(end, s + 1.0) - std::max<double>(begin, s);
    if (overlap > 0) give(i, static_cast<float>(overlap / scale));
  }
}

RowResampler::RowResampler(std::uint32_t from_width, std::uint32_t from_height, std::uint32_t to_width,
                           std::uint32_t to_height)
    : from_width_(from_width),
      from_height_(from_height),
      to_width_(to_width),
      to_height_(to_height),
      row_(std::size_t{to_width} * 3),
      sums_(std::size_t{to_width} * to_height * 3) {}

void RowResampler::add_row(std::span<const Rgb> row) {
  if (next_row_ >= from_height_) return;
  std::fill(row_.begin(), row_.end(), 0.0f);
  const std::size_t columns = std::min<std::size_t>(row.size(), from_width_);
  for (std::size_t x = 0; x < columns; ++x)
    coverage(static_cast<std::uint32_t>(x), from_width_, to_width_, [&](std::uint32_t target, float weight) {
      float* out = &row_[std::size_t{target} * 3];
      out[0] += weight * row[x].r;
      out[1] += weight * row[x].g;
      out[2] += weight * row[x].b;
    });
  coverage(next_row_, from_height_, to_height_, [&](std::uint32_t target, float weight) {
    float* out = &sums_[std::size_t{target} * to_width_ * 3];
    for (std::size_t i = 0; i < row_.size(); ++i) out[i] += weight * row_[i];
  });
  ++next_row_;
}

RgbImage RowResampler::take() && {
  RgbImage image{to_width_, to_height_, std::vector<Rgb>(std::size_t{to_width_} * to_height_)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = Rgb{to_channel(sums_[3 * i]), to_channel(sums_[3 * i + 1]), to_channel(sums_[3 * i + 2])};
  return image;
}

}  // namespace pixprep
