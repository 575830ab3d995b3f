#include "pixprep/rendering/perceptual_colour.hpp"

#include <cmath>

#include "pixprep/rendering/display_colours.hpp"

namespace pixprep {

namespace {

const std::array<float, 256>& linear_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      values[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return values;
  }();
  return table;
}

// CIE Lab's compression of a ratio to the white point: a cube root with a linear foot.
double lab_curve(double t) {
  constexpr double epsilon = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  return t > epsilon ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// The sixteen display colours as `convert` gives them, worked out once.
template <Lab (*convert)(Rgb)>
const std::array<Lab, 16>& display_colours_as() {
  static const std::array<Lab, 16> colours = [] {
    std::array<Lab, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = convert(display_colours()[i]);
    return table;
  }();
  return colours;
}

}  // namespace

float linear_light(std::uint8_t channel) { return linear_table()[channel]; }

Lab oklab(Rgb colour) {
  const double r = linear_light(colour.r), g = linear_light(colour.g), b = linear_light(colour.b);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return Lab{static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
             static_cast<float>(1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s),
             static_cast<float>(0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)};
}

Lab cie_lab(Rgb colour) {
  const double r = linear_light(colour.r), g = linear_light(colour.g), b = linear_light(colour.b);
  // sRGB primaries to XYZ, each divided by the D65 white point's own value.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = lab_curve(x), fy = lab_curve(y), fz = lab_curve(z);
  return Lab{static_cast<float>((116.0 * fy - 16.0) / 100.0), static_cast<float>(500.0 * (fx - fy) / 255.0),
             static_cast<float>(200.0 * (fy - fz) / 255.0)};
}

std::uint8_t nearest_perceptual_index(Rgb colour) {
  const Lab want = oklab(colour);
  const auto& colours = display_colours_as<oklab>();
  std::uint8_t best = 0;
  float best_distance = INFINITY;
  for (std::uint8_t i = 0; i < colours.size(); ++i) {
    const float dl = want.l - colours[i].l, da = want.a - colours[i].a, db = want.b - colours[i].b;
    const float d = dl * dl + 4 * (da * da + db * db);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

const std::array<Lab, 16>& display_colours_lab() { return display_colours_as<cie_lab>(); }

}  // namespace pixprep
