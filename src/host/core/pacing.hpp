#pragma once
// Pacing on the window host. Machine time (charged per service call) follows the wall clock
// from just behind: when the machine is ahead the host waits for input, and the time it then
// owes is paid back by running the owed passes in a burst, so that the number of passes
// between two moments is what a steady machine would give, however the host's own speed
// varies. A stall longer than a person notices is not paid back.
#include "pc/clock.hpp"

namespace pc {

// Beyond this the machine's lag is dropped rather than paid back.
inline constexpr Nanoseconds owed_limit_ns = 100'000'000;
// A machine this close behind the wall clock has caught up: it waits.
inline constexpr Nanoseconds caught_up_within_ns = 500'000;
// How long a machine that has caught up waits for input before it runs on: the longer, the
// fewer wake-ups; a program's own timing (the band's confirmation) is late by as much at most.
inline constexpr Nanoseconds idle_wait_ns = 20'000'000;

struct PacingStep {
  Nanoseconds machine_now_ns;  // machine time, moved up where it lagged past the limit
  bool caught_up;              // wait now; otherwise run on until machine time reaches the wall's
};

constexpr PacingStep pacing_step(Nanoseconds machine_ns, Nanoseconds wall_ns) {
  if (machine_ns + owed_limit_ns < wall_ns) machine_ns = wall_ns - owed_limit_ns;
  return {machine_ns, machine_ns + caught_up_within_ns >= wall_ns};
}

}  // namespace pc
