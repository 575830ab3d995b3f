#include "pixprep/scaling/thumbnail.hpp"

#include <algorithm>

namespace pixprep {

namespace {

// The picture shrunk to fit, each new pixel the source pixel under its centre; `pixels` names
// the member that holds the image's pixels (the rest, such as a colour table, is copied).
template <typename Image, typename Pixels>
Image pick_pixels(const Image& picture, std::uint32_t max_side, Pixels Image::*pixels) {
  const std::uint32_t longer = std::max(picture.width, picture.height);
  if (max_side == 0 || longer <= max_side) return picture;
  // 64-bit products: sides up to 2^32 - 1 times max_side cannot overflow.
  auto scaled = [&](std::uint32_t side) {
    const std::uint64_t n = (std::uint64_t{side} * max_side + longer / 2) / longer;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(n, 1));
  };
  Image small = picture;
  small.width = scaled(picture.width);
  small.height = scaled(picture.height);
  Pixels& out = small.*pixels;
  out.assign(std::size_t{small.width} * small.height, {});
  for (std::uint32_t y = 0; y < small.height; ++y) {
    const auto source_y =
        static_cast<std::uint32_t>((std::uint64_t{y} * 2 + 1) * picture.height / (std::uint64_t{small.height} * 2));
    for (std::uint32_t x = 0; x < small.width; ++x) {
      const auto source_x =
          static_cast<std::uint32_t>((std::uint64_t{x} * 2 + 1) * picture.width / (std::uint64_t{small.width} * 2));
      out[std::size_t{y} * small.width + x] = picture.at(source_x, source_y);
    }
  }
  return small;
}

}  // namespace

IndexedImage shrink_to_fit(const IndexedImage& picture, std::uint32_t max_side) {
  return pick_pixels(picture, max_side, &IndexedImage::indexes);
}

RgbImage shrink_to_fit(const RgbImage& picture, std::uint32_t max_side) {
  return pick_pixels(picture, max_side, &RgbImage::pixels);
}

}  // namespace pixprep
