#include "pixprep/row_resampler.hpp"

#include <algorithm>
#include <cmath>

namespace pixprep {

namespace {

std::uint8_t to_channel(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

// New pixel i covers [i * from / to, (i + 1) * from / to) of the source; each source pixel s
// that overlaps it gives it the overlap's share.
std::vector<std::vector<RowResampler::Tap>> RowResampler::coverage(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<Tap>> taps(from);
  const double scale = static_cast<double>(from) / to;
  for (std::uint32_t i = 0; i < to; ++i) {
    const double begin = i * scale;
    const double end = (i + 1) * scale;
    const auto first = static_cast<std::uint32_t>(std::floor(begin));
    const auto last = std::min<std::uint32_t>(from - 1, static_cast<std::uint32_t>(std::ceil(end)) - 1);
    for (std::uint32_t s = first; s <= last; ++s) {
      const double overlap = std::min<double>(end, s + 1.0) - std::max<double>(begin, s);
      if (overlap > 0) taps[s].push_back(Tap{i, static_cast<float>(overlap / scale)});
    }
  }
  return taps;
}

RowResampler::RowResampler(std::uint32_t from_width, std::uint32_t from_height, std::uint32_t to_width,
                           std::uint32_t to_height)
    : to_width_(to_width),
      to_height_(to_height),
      across_(coverage(from_width, to_width)),
      down_(coverage(from_height, to_height)),
      row_(std::size_t{to_width} * 3),
      sums_(std::size_t{to_width} * to_height * 3) {}

void RowResampler::add_row(std::span<const Rgb> row) {
  if (next_row_ >= down_.size()) return;
  std::fill(row_.begin(), row_.end(), 0.0f);
  for (std::size_t x = 0; x < row.size() && x < across_.size(); ++x)
    for (const Tap& tap : across_[x]) {
      float* out = &row_[std::size_t{tap.target} * 3];
      out[0] += tap.weight * row[x].r;
      out[1] += tap.weight * row[x].g;
      out[2] += tap.weight * row[x].b;
    }
  for (const Tap& tap : down_[next_row_]) {
    float* out = &sums_[std::size_t{tap.target} * to_width_ * 3];
    for (std::size_t i = 0; i < row_.size(); ++i) out[i] += tap.weight * row_[i];
  }
  ++next_row_;
}

RgbImage RowResampler::take() && {
  RgbImage image{to_width_, to_height_, std::vector<Rgb>(std::size_t{to_width_} * to_height_)};
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = Rgb{to_channel(sums_[3 * i]), to_channel(sums_[3 * i + 1]), to_channel(sums_[3 * i + 2])};
  return image;
}

}  // namespace pixprep
