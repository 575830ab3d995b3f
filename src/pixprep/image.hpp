#pragma once
// The pictures pixprep works on: true-colour pixels as decoded from any input, and pixels
// that are indexes into a colour table (a palette bitmap's own, or the fixed display palette).
#include <cstdint>
#include <vector>

#include "base/ega_colours.hpp"
#include "base/expected.hpp"

namespace pixprep {

using base::Error;
using base::Expected;
using ega::Rgb;

// Pictures larger than this are refused before they are decoded (about 100 MiB as RGB).
inline constexpr std::uint64_t max_pixels = std::uint64_t{1} << 25;

// A pixel of opacity `alpha` (255 opaque) laid over the colour `behind`.
inline Rgb laid_over(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t alpha, Rgb behind) {
  const auto over = [alpha](std::uint8_t channel, std::uint8_t under) {
    return static_cast<std::uint8_t>((channel * alpha + under * (255 - alpha) + 127) / 255);
  };
  return Rgb{over(r, behind.r), over(g, behind.g), over(b, behind.b)};
}

struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgb> pixels;  // row-major, top row first
  Rgb at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

struct IndexedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> indexes;  // row-major, top row first
  std::vector<Rgb> table;             // the colour of each index; every index is below its size
  std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return indexes[std::size_t{y} * width + x]; }
};

}  // namespace pixprep
