#pragma once
// The cheapest way the display colours mix a light: a linear programme.
#include <array>
#include <cstdint>
#include <optional>

#include "pixprep/rendering/opponent_light.hpp"

namespace pixprep {

// The shares of the sixteen colours that mix `point` at the least cost (the sum of each
// share times its colour's cost). Only the colours in `usable` (a bit for each) take part;
// nothing when those cannot mix the point. At most four shares are above 0.
std::optional<std::array<double, 16>> cheapest_mixture(const OpponentLight& point, const std::array<double, 16>& cost,
                                                       std::uint16_t usable);

}  // namespace pixprep
