#include "pixprep/rendering/opponent_light.hpp"

#include "pixprep/rendering/display_colours.hpp"

namespace pixprep {

OpponentLight opponent_light(const LinearRgb& light) {
  const auto [r, g, b] = light;
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  return {116 * y, 500 * (x - y), 200 * (y - z)};
}

LinearRgb linear_rgb(const OpponentLight& light) {
  const double y = light[0] / 116;
  const double x = (light[1] / 500 + y) * 0.95047;
  const double z = (y - light[2] / 200) * 1.08883;
  return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
          0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

const std::array<OpponentLight, 16>& display_opponent_light() {
  static const std::array<OpponentLight, 16> lights = [] {
    std::array<OpponentLight, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = opponent_light(linear_rgb(display_colours()[i]));
    return table;
  }();
  return lights;
}

}  // namespace pixprep
