#include "pixprep/rendering/perceptual_colour.hpp"

#include <cmath>
#include <numbers>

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

const std::array<Lab, 16>& display_colours_oklab() {
  static const std::array<Lab, 16> colours = [] {
    std::array<Lab, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = oklab(display_colours()[i]);
    return table;
  }();
  return colours;
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

float linear_light(std::uint8_t channel) { return linear_table()[channel]; }

LinearRgb linear_rgb(Rgb colour) { return {linear_light(colour.r), linear_light(colour.g), linear_light(colour.b)}; }

Lab oklab(Rgb colour) { return oklab(linear_rgb(colour)); }

Lab oklab(const LinearRgb& light) {
  const auto [r, g, b] = light;
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return Lab{static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
             static_cast<float>(1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s),
             static_cast<float>(0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)};
}

Lab cie_lab(const LinearRgb& light) {
  const auto [r, g, b] = light;
  // sRGB primaries to XYZ, each divided by the D65 white point's own value.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = lab_curve(x), fy = lab_curve(y), fz = lab_curve(z);
  return Lab{static_cast<float>(116.0 * fy - 16.0), static_cast<float>(500.0 * (fx - fy)),
             static_cast<float>(200.0 * (fy - fz))};
}

Lab cie_lab(Rgb colour) { return cie_lab(linear_rgb(colour)); }

// Sharma, Wu and Dalal's statement of the formula, step by step.
double ciede2000(Lab first, Lab second) {
  const double c1 = std::hypot(first.a, first.b), c2 = std::hypot(second.a, second.b);
  const double c_mean7 = std::pow((c1 + c2) / 2, 7);
  const double g = 0.5 * (1 - std::sqrt(c_mean7 / (c_mean7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * first.a, a2 = (1 + g) * second.a;
  const double c1p = std::hypot(a1, first.b), c2p = std::hypot(a2, second.b);
  const auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = degrees(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(first.b, a1), h2 = hue(second.b, a2);
  const double dl = second.l - first.l, dc = c2p - c1p;
  double dh = 0;
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dhh = 2 * std::sqrt(c1p * c2p) * std::sin(radians(dh / 2));
  const double l_mean = (first.l + second.l) / 2, c_mean = (c1p + c2p) / 2;
  double h_mean = h1 + h2;
  if (c1p * c2p != 0) {
    if (std::abs(h1 - h2) <= 180)
      h_mean = (h1 + h2) / 2;
    else
      h_mean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(radians(h_mean - 30)) + 0.24 * std::cos(radians(2 * h_mean)) +
                   0.32 * std::cos(radians(3 * h_mean + 6)) - 0.20 * std::cos(radians(4 * h_mean - 63));
  const double l50 = (l_mean - 50) * (l_mean - 50);
  const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
  const double sc = 1 + 0.045 * c_mean, sh = 1 + 0.015 * c_mean * t;
  const double c_mean_p7 = std::pow(c_mean, 7);
  const double rotation = -2 * std::sqrt(c_mean_p7 / (c_mean_p7 + std::pow(25.0, 7))) *
                          std::sin(radians(60 * std::exp(-std::pow((h_mean - 275) / 25, 2))));
  const double tl = dl / sl, tc = dc / sc, th = dhh / sh;
  return std::sqrt(tl * tl + tc * tc + th * th + rotation * tc * th);
}

std::uint8_t nearest_perceptual_index(Rgb colour) {
  const Lab want = oklab(colour);
  const auto& colours = display_colours_oklab();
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

}  // namespace pixprep
