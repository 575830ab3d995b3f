#pragma once
// Where the dots of a colour few pixels take go in a flat area: on a lattice of one pixel in
// `period`, those with (x + step y) mod period = 0, the step the one that keeps the nearest
// points furthest apart. Direct binary search settles in a local minimum for sparse dots (a
// flat navy is 5% of blue dots in black); started from such a lattice it finds a better one.
#include <cstddef>

namespace pixprep {

// The lattice's step for one point in `period` (1 or more).
int lattice_step(int period);

// Whether (x, y) is a point of the lattice of one in `period` with that step.
inline bool on_lattice(std::size_t x, std::size_t y, int period, int step) {
  return (x + static_cast<std::size_t>(step) * y) % static_cast<std::size_t>(period) == 0;
}

}  // namespace pixprep
