#include "pixprep/rendering/display_colours.hpp"

#include "graphics/fixed_palette.hpp"

namespace pixprep {

const std::array<Rgb, 16>& display_colours() {
  static const std::array<Rgb, 16> colours = [] {
    std::array<Rgb, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
      table[i] = ega::ega_to_rgb(static_cast<std::uint8_t>(fixed_display_palette.colors[i]));
    return table;
  }();
  return colours;
}

std::uint32_t colour_distance(Rgb a, Rgb b) {
  const std::int32_t mean_red = (std::int32_t{a.r} + b.r) / 2;
  const std::int32_t dr = std::int32_t{a.r} - b.r;
  const std::int32_t dg = std::int32_t{a.g} - b.g;
  const std::int32_t db = std::int32_t{a.b} - b.b;
  return static_cast<std::uint32_t>((512 + mean_red) * dr * dr + 1024 * dg * dg + (767 - mean_red) * db * db);
}

std::uint8_t nearest_display_index(Rgb colour) {
  const auto& colours = display_colours();
  std::uint8_t best = 0;
  std::uint32_t best_distance = colour_distance(colour, colours[0]);
  for (std::uint8_t i = 1; i < colours.size(); ++i) {
    const std::uint32_t d = colour_distance(colour, colours[i]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace pixprep
