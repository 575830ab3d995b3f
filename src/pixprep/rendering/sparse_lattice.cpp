#include "pixprep/rendering/sparse_lattice.hpp"

#include <algorithm>

namespace pixprep {

int lattice_step(int period) {
  // The lattice's points nearest (0, 0) lie one in each row y at x = step y mod period (or
  // that less period); the shortest of those distances, and the period along a row, is how
  // close two dots come.
  int best_step = 1;
  long best = -1;
  for (int step = 1; step < period; ++step) {
    long shortest = static_cast<long>(period) * period;
    for (int y = 1; y < period && static_cast<long>(y) * y < shortest; ++y) {
      const int x = static_cast<int>(static_cast<long>(step) * y % period);
      const int dx = std::min(x, period - x);
      shortest = std::min(shortest, static_cast<long>(dx) * dx + static_cast<long>(y) * y);
    }
    if (shortest > best) {
      best = shortest;
      best_step = step;
    }
  }
  return best_step;
}

}  // namespace pixprep
