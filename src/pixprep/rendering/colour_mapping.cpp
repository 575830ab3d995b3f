/*
 * Turns pictures into indexes into the display's colour table, and indexed pictures back into
 * plain RGB. An indexed picture needs only its table matched, after which its pixels are
 * translated by lookup. An RGB picture goes through map_to_display, which picks one of three ways
 * to choose an index for each pixel. Both paths end in with_display_table, which attaches the
 * display colours that the new indexes refer to.
 */
#include "pixprep/rendering/colour_mapping.hpp"

#include <algorithm>

#include "pixprep/rendering/binary_search_dither.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/rendering/perceptual_colour.hpp"

namespace pixprep {

std::vector<std::uint8_t> remap_table(const std::vector<Rgb>& table) {
  std::vector<std::uint8_t> map(table.size());
  std::transform(table.begin(), table.end(), map.begin(), nearest_perceptual_index);
  return map;
}

IndexedImage with_display_table(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> indexes) {
  const auto& colours = display_colours();
  return IndexedImage{width, height, std::move(indexes), std::vector<Rgb>(colours.begin(), colours.end())};
}

// The colour search runs once per table entry, not per pixel. Entries nearest to the same display
// colour merge. Each index must be below the table's size.
IndexedImage remap_to_display(const IndexedImage& image) {
  const std::vector<std::uint8_t> map = remap_table(image.table);
  std::vector<std::uint8_t> indexes(image.indexes.size());
  std::transform(image.indexes.begin(), image.indexes.end(), indexes.begin(), [&](std::uint8_t i) { return map[i]; });
  return with_display_table(image.width, image.height, std::move(indexes));
}

RgbImage expand(const IndexedImage& image) {
  RgbImage out{image.width, image.height, std::vector<Rgb>(image.indexes.size())};
  std::transform(image.indexes.begin(), image.indexes.end(), out.pixels.begin(),
                 [&](std::uint8_t i) { return image.table[i]; });
  return out;
}

namespace {

// Uses the same match as remap_table, so an expanded indexed picture gets the indexes
// remap_to_display would give it.
std::vector<std::uint8_t> nearest_each(const RgbImage& image) {
  std::vector<std::uint8_t> indexes(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), indexes.begin(), nearest_perceptual_index);
  return indexes;
}

// Adding 8 rounds to the nearest step: 1656 sixteenths (103.5) become 1664 / 16 = 104. Sums
// outside 0 to 255 are cut off.
std::uint8_t clamp_channel(std::int32_t sixteenths) {
  return static_cast<std::uint8_t>(std::clamp((sixteenths + 8) / 16, 0, 255));
}

// Today's error diffusion, kept as it was: in sRGB values with the redmean distance. Errors
// are kept in sixteenths of a channel step, so the 7/3/5/1 shares stay exact.
std::vector<std::uint8_t> floyd_steinberg(const RgbImage& image) {
  const auto& colours = display_colours();
  const std::size_t width = image.width;
  std::vector<std::uint8_t> indexes(image.pixels.size());
  // Error arriving at this row and the next, per channel, with one spare column each side.
  std::vector<std::array<std::int32_t, 3>> current(width + 2), next(width + 2);
  for (std::size_t y = 0; y < image.height; ++y) {
    std::fill(next.begin(), next.end(), std::array<std::int32_t, 3>{});
    for (std::size_t x = 0; x < width; ++x) {
      const Rgb source = image.pixels[y * width + x];
      // Column x is kept in slot x + 1, so the shares pushed past either edge land in the spare
      // slots and are never read.
      const std::array<std::int32_t, 3>& carried = current[x + 1];
      const Rgb wanted{clamp_channel(source.r * 16 + carried[0]), clamp_channel(source.g * 16 + carried[1]),
                       clamp_channel(source.b * 16 + carried[2])};
      const std::uint8_t index = nearest_display_index(wanted);
      indexes[y * width + x] = index;
      const Rgb got = colours[index];
      // Measured from the clamped colour, so whatever clamping cut off is not passed on.
      const std::int32_t error[3] = {wanted.r - got.r, wanted.g - got.g, wanted.b - got.b};
      for (int c = 0; c < 3; ++c) {
        // The weights add up to 16: an error of 10 steps sends on 70, 30, 50 and 10 sixteenths,
        // 160 in all.
        current[x + 2][c] += error[c] * 7;
        next[x][c] += error[c] * 3;
        next[x + 1][c] += error[c] * 5;
        next[x + 2][c] += error[c];
      }
    }
    // The old row becomes `next`, hence the clearing at the top of the loop.
    std::swap(current, next);
  }
  return indexes;
}

}  // namespace

IndexedImage map_to_display(const RgbImage& image, Dithering dithering) {
  std::vector<std::uint8_t> indexes;
  switch (dithering) {
    case Dithering::none: indexes = nearest_each(image); break;
    case Dithering::floyd_steinberg: indexes = floyd_steinberg(image); break;
    case Dithering::binary_search: indexes = binary_search_dither(image); break;
  }
  return with_display_table(image.width, image.height, std::move(indexes));
}

}  // namespace pixprep
