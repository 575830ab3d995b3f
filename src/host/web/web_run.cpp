// The web host's side of running a program: machine time kept in step with the page's clock
// by sleeping in the browser (the C++ stack is kept meanwhile), frames presented when the
// screen changed, and waits for input that cost nothing until an event comes.
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "pc/halt.hpp"
#include "host/core/run.hpp"
#include "host/web/web_browser.hpp"
#include "host/web/web_host.hpp"
#include "pc/machine.hpp"

namespace pc::web {

namespace {
// The machine runs in bursts: up to this far ahead of the page's clock, then it sleeps until
// the clock catches up, or until the page's next event, which is taken at once. Each pause
// costs the browser a task, so the bursts are long while nothing happens; input still gets
// its answer at once. Beyond the lag allowed (a computation, a late timer) machine time is
// moved up, so that it is never paid back with a burst of fast polls.
constexpr double machine_lead_allowed_ms = 50;
constexpr double machine_lag_allowed_ms = 40;
// The page's events only arrive while the program sleeps: it sleeps at least this often.
constexpr double yield_interval_ms = 8;
// Reading the page's clock costs a call out to the browser, many times the work of a service
// call: a polling loop looks at it every few polls only (16 polls are 0.27 ms of machine time).
constexpr int polls_per_clock_reading = 16;
// Waiting for input with no canvas: nothing can come, as on a PC with no keyboard attached.
constexpr int canvasless_wait_ms = 50;
constexpr Nanoseconds ns_per_ms = 1'000'000;
}  // namespace

Host::Host(std::string title) : title_(std::move(title)) {
  wall_origin_ms_ = last_yield_ms_ = emscripten_get_now();
}

Nanoseconds Host::wall_ns() const {
  return static_cast<Nanoseconds>((emscripten_get_now() - wall_origin_ms_) * static_cast<double>(ns_per_ms));
}

void Host::yield_ms(int ms) {
  emscripten_sleep(static_cast<unsigned>(ms));
  last_yield_ms_ = emscripten_get_now();
}

void Host::on_poll(Machine& m) {
  if (++polls_since_clock_reading_ < polls_per_clock_reading) return;
  polls_since_clock_reading_ = 0;
  const double now_ms = emscripten_get_now();
  const auto wall = static_cast<Nanoseconds>((now_ms - wall_origin_ms_) * static_cast<double>(ns_per_ms));
  const auto lag_allowed = static_cast<Nanoseconds>(machine_lag_allowed_ms * ns_per_ms);
  if (m.clock.now_ns() + lag_allowed < wall) m.clock.advance_to(wall - lag_allowed);
  const double lead_ms = m.clock.now_ns() > wall ? static_cast<double>(m.clock.now_ns() - wall) / ns_per_ms : 0.0;
  const bool ahead = lead_ms > machine_lead_allowed_ms;
  // Events left queued at the last look (after a button change, until the program has read
  // the buttons) are taken as soon as they may be, and answered before any pause.
  if (open_ && pump_events(m)) return;
  if (!ahead && now_ms - last_yield_ms_ < yield_interval_ms) return;
  const int sleep_ms = ahead ? static_cast<int>(std::ceil(lead_ms)) : 0;
  if (!open_) {
    yield_ms(sleep_ms);
    return;
  }
  // What the burst drew is shown before the pause, not a pause later; the input the pause
  // brings is shown once the program has answered it, at the next pause or wait, so that a
  // frame never shows the pointer moved on and the program's answer not yet drawn.
  const bool held_back = present_if_changed(m);
  pc_web_sleep(sleep_ms, held_back ? 1 : 0);
  last_yield_ms_ = emscripten_get_now();
  pump_events(m);
}

void Host::wait_for_input(Machine& m) {
  if (!open_) {
    yield_ms(canvasless_wait_ms);
    return;
  }
  bool input = pump_events(m);
  // A frame held back for the page's next animation frame is waited for, never left unshown;
  // a button change held back for the program to read is looked at again when it may go.
  while (!input) {
    const bool held_back = present_if_changed(m);
    const double waited_from_ms = emscripten_get_now();
    if (const auto due = button_change_due(m)) {
      // The page's queued events wait behind the change: only a new one or the time ends this.
      pc_web_sleep(static_cast<int>(std::ceil(static_cast<double>(*due - m.clock.now_ns()) / ns_per_ms)), held_back ? 1 : 0);
    } else {
      pc_web_wait(-1, held_back ? 1 : 0, key_room(m) ? 1 : 0);
    }
    last_yield_ms_ = emscripten_get_now();
    // Time spent waiting is not owed back as a burst of fast polls, and it passes for the
    // held change, however far ahead of the page's clock the machine ran.
    m.clock.advance_to(std::max(wall_ns(), m.clock.now_ns() + static_cast<Nanoseconds>((last_yield_ms_ - waited_from_ms) * ns_per_ms)));
    input = pump_events(m);
  }
  m.clock.advance_to(wall_ns());
}

}  // namespace pc::web

namespace pc {

int run_in_page(const std::string& title, const std::function<int()>& program) {
  web::Host host(title);
  return run_on_host(host, program);
}

}  // namespace pc
