/*
 * Maps EXIF and TIFF orientation numbers to the enum and turns a stored picture upright.
 * Orientations that keep the sides are done in place; the four that swap them are copied into a
 * new picture.
 */
#include "pixprep/reading/orientation.hpp"

#include <algorithm>
#include <utility>

namespace pixprep {

std::optional<Orientation> orientation_from_tag(std::uint32_t value) {
  if (value < 1 || value > 8) return std::nullopt;
  // The enumerators carry the tag's own numbers, so a checked value converts directly.
  return static_cast<Orientation>(value);
}

bool swaps_sides(Orientation orientation) { return static_cast<std::uint8_t>(orientation) >= 5; }

Size turned_size(Size size, Orientation orientation) {
  return swaps_sides(orientation) ? Size{size.height, size.width} : size;
}

RgbImage turned_upright(RgbImage stored, Orientation orientation) {
  const std::size_t width = stored.width;
  const std::size_t height = stored.height;
  const auto row = [&](std::size_t y) { return stored.pixels.begin() + static_cast<std::ptrdiff_t>(y * width); };
  const auto mirror_rows = [&] {
    for (std::size_t y = 0; y < height; ++y) std::reverse(row(y), row(y) + static_cast<std::ptrdiff_t>(width));
  };
  const auto flip_rows = [&] {
    for (std::size_t y = 0; y < height / 2; ++y)
      std::swap_ranges(row(y), row(y) + static_cast<std::ptrdiff_t>(width), row(height - 1 - y));
  };
  switch (orientation) {
    case Orientation::upright: return stored;
    case Orientation::mirrored: mirror_rows(); return stored;
    // Reversing the whole pixel array reverses both the row order and each row, which is a half
    // turn.
    case Orientation::upside_down: std::reverse(stored.pixels.begin(), stored.pixels.end()); return stored;
    case Orientation::flipped: flip_rows(); return stored;
    default: break;
  }
  // The quarter turns: upright pixel (x, y) of a height x width picture comes from stored
  // pixel (sx, sy).
  RgbImage upright{stored.height, stored.width, std::vector<Rgb>(stored.pixels.size())};
  // The loops run over the upright picture, whose height is the stored width. For a stored 3 x 2
  // picture turned right, upright (0, 0) takes sx = 0, sy = 2 - 1 - 0 = 1, the stored bottom left
  // pixel.
  for (std::size_t y = 0; y < width; ++y)
    for (std::size_t x = 0; x < height; ++x) {
      std::size_t sx = y, sy = x;  // transposed
      if (orientation == Orientation::turned_right) sy = height - 1 - x;
      if (orientation == Orientation::transversed) sx = width - 1 - y, sy = height - 1 - x;
      if (orientation == Orientation::turned_left) sx = width - 1 - y;
      upright.pixels[y * height + x] = stored.pixels[sy * width + sx];
    }
  return upright;
}

}  // namespace pixprep
