#pragma once
// Pacing on the window host: machine time (charged per service call) may run ahead of the
// wall clock by a little, then the host sleeps until the wall clock catches up; it may fall
// behind by a little, and beyond that it is moved up, so that time spent computing or waiting
// is never paid back later with a burst of fast polls.
#include "pc/clock.hpp"

namespace pc {

inline constexpr Nanoseconds machine_lead_allowed_ns = 1'500'000;
inline constexpr Nanoseconds machine_lag_allowed_ns = 2'000'000;

struct PacingStep {
  Nanoseconds machine_now_ns;  // machine time after keeping it from lagging
  Nanoseconds sleep_ns;        // how long to sleep now (0: carry on)
};

constexpr PacingStep pacing_step(Nanoseconds machine_ns, Nanoseconds wall_ns) {
  if (machine_ns + machine_lag_allowed_ns < wall_ns) machine_ns = wall_ns - machine_lag_allowed_ns;
  const Nanoseconds lead = machine_ns > wall_ns ? machine_ns - wall_ns : 0;
  return {machine_ns, lead > machine_lead_allowed_ns ? lead : 0};
}

}  // namespace pc
