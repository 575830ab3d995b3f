#pragma once
// Pacing on the window host and the page. Machine time (charged per service call) follows the
// wall clock from just behind: when the machine is ahead the host waits for input, and the time
// it then owes is paid back by running the owed passes in a burst, so that the number of passes
// between two moments is what a steady machine would give, however the host's own speed
// varies. A stall longer than a person notices is not paid back.
//
// A machine with nothing to do until input comes waits for it with no time limit, and pays the
// wait back when the input arrives, each event at the machine time of its own timestamp.
#include <cstddef>
#include <cstdint>

#include "pc/clock.hpp"

namespace pc {

// Beyond this the machine's lag is dropped rather than paid back.
inline constexpr Nanoseconds owed_limit_ns = 100'000'000;
// After a wait with no time limit, the lag paid back: as much as any program here can tell
// apart. pixnab's selection counter stops at 11,000 band passes of three service calls (about
// 0.56 s); time beyond it is forgiven, as a PC resumed from suspend would forgive it.
inline constexpr Nanoseconds untimed_wait_owed_limit_ns = 11'000 * 3 * service_call_cost_ns;
// A machine this close behind the wall clock has caught up: it waits.
inline constexpr Nanoseconds caught_up_within_ns = 500'000;
// How long a machine that has caught up waits for input before it runs on: the longer, the
// fewer wake-ups; a program's own timing (the band's confirmation) is late by as much at most.
inline constexpr Nanoseconds idle_wait_ns = 20'000'000;

struct PacingStep {
  Nanoseconds machine_now_ns;  // machine time, moved up where it lagged past the limit
  bool caught_up;              // wait now; otherwise run on until machine time reaches the wall's
};

constexpr PacingStep pacing_step(Nanoseconds machine_ns, Nanoseconds wall_ns, Nanoseconds owed_limit = owed_limit_ns) {
  if (machine_ns + owed_limit < wall_ns) machine_ns = wall_ns - owed_limit;
  return {machine_ns, machine_ns + caught_up_within_ns >= wall_ns};
}

// Whether a caught-up machine may wait for input with no time limit: what the programs do
// while no button is held and no key is queued shows only once input comes. A held button
// keeps it on the clock (pixnab confirms by itself once the button has been down long
// enough), and so does a queued key, which the program reads when it chooses.
constexpr bool may_wait_untimed(std::uint16_t buttons_down, std::size_t keys_queued, bool input_due) {
  return buttons_down == 0 && keys_queued == 0 && !input_due;
}

}  // namespace pc
