#include "pixprep/rendering/cheapest_mixture.hpp"

#include <cmath>

namespace pixprep {

// Four equations (three of light, one of shares summing to 1), solved by the two-phase simplex
// method, ending with Bland's rule, which cannot cycle on the many ties the palette's lattice
// gives.
std::optional<std::array<double, 16>> cheapest_mixture(const OpponentLight& point, const std::array<double, 16>& cost,
                                                       std::uint16_t usable) {
  constexpr int rows = 4, colours = 16, columns = colours + rows;  // then the right-hand side
  constexpr double tiny = 1e-10;
  std::array<std::array<double, columns + 1>, rows> t{};
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < colours; ++j)
      if (usable >> j & 1) t[i][j] = i < 3 ? display_opponent_light()[j][i] / 100 : 1.0;
    t[i][columns] = i < 3 ? point[i] / 100 : 1.0;
    if (t[i][columns] < 0)
      for (double& v : t[i]) v = -v;
    t[i][colours + i] = 1;
  }
  std::array<int, rows> basis{colours, colours + 1, colours + 2, colours + 3};
  std::array<double, columns + 1> objective{};
  const auto pivot = [&](int row, int column) {
    const double p = t[row][column];
    for (double& v : t[row]) v /= p;
    for (int i = 0; i < rows; ++i)
      if (i != row && t[i][column] != 0) {
        const double f = t[i][column];
        for (int j = 0; j <= columns; ++j) t[i][j] -= f * t[row][j];
      }
    const double f = objective[column];
    for (int j = 0; j <= columns; ++j) objective[j] -= f * t[row][j];
    basis[row] = column;
  };
  const auto solve = [&](int enterable) {
    for (int guard = 0; guard < 200; ++guard) {
      // The steepest column first, as it takes the fewest steps; Bland's lowest index once a
      // few steps have been taken, as that cannot cycle.
      int entering = -1;
      for (int j = 0; j < enterable; ++j)
        if (objective[j] < -tiny && (entering < 0 || (guard < 16 && objective[j] < objective[entering]))) {
          entering = j;
          if (guard >= 16) break;
        }
      if (entering < 0) return;
      int leaving = -1;
      double ratio = INFINITY;
      for (int i = 0; i < rows; ++i) {
        if (t[i][entering] <= tiny) continue;
        const double r = t[i][columns] / t[i][entering];
        if (r < ratio - tiny || (r < ratio + tiny && leaving >= 0 && basis[i] < basis[leaving])) {
          ratio = r;
          leaving = i;
        }
      }
      if (leaving < 0) return;  // unbounded: cannot happen with shares summing to 1
      pivot(leaving, entering);
    }
  };
  // Phase one: reduced costs of the sum of the stand-in variables.
  for (int j = 0; j <= columns; ++j) {
    objective[j] = 0;
    if (j < colours || j == columns)
      for (int i = 0; i < rows; ++i) objective[j] -= t[i][j];
  }
  solve(colours);
  for (int i = 0; i < rows; ++i)
    if (basis[i] >= colours && t[i][columns] > 1e-9) return std::nullopt;
  // Stand-ins left in the basis at zero are swapped for colours where possible.
  for (int i = 0; i < rows; ++i)
    if (basis[i] >= colours)
      for (int j = 0; j < colours; ++j)
        if (std::abs(t[i][j]) > 1e-7) {
          pivot(i, j);
          break;
        }
  // Phase two: reduced costs of the real cost.
  for (int j = 0; j <= columns; ++j) objective[j] = j < colours ? cost[j] : 0;
  for (int i = 0; i < rows; ++i) {
    const double c = basis[i] < colours ? cost[basis[i]] : 0;
    for (int j = 0; j <= columns; ++j) objective[j] -= c * t[i][j];
  }
  solve(colours);
  std::array<double, 16> shares{};
  for (int i = 0; i < rows; ++i)
    if (basis[i] < colours) shares[basis[i]] = std::max(0.0, t[i][columns]);
  return shares;
}

}  // namespace pixprep
