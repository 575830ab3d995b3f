#pragma once
// Light as the eye's three channels take it in, each linear in light so that the mean of some
// pixels is the light they send out together: lightness 116 Y (L*'s scale near its middle)
// and the red-green and yellow-blue opponent channels 500 (X/Xn - Y) and 200 (Y - Z/Zn).
// Greys have no opponent light. The rendering mixes and compares light in this space.
#include <array>

#include "pixprep/rendering/perceptual_colour.hpp"

namespace pixprep {

using OpponentLight = std::array<double, 3>;

OpponentLight opponent_light(const LinearRgb& light);
LinearRgb linear_rgb(const OpponentLight& light);

// The display colours' opponent light, by index.
const std::array<OpponentLight, 16>& display_opponent_light();

inline OpponentLight minus(const OpponentLight& a, const OpponentLight& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline double dot(const OpponentLight& a, const OpponentLight& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace pixprep
