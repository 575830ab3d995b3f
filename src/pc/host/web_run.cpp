// The web host's side of running a program: machine time kept in step with the page's clock
// by sleeping in the browser (the C++ stack is kept meanwhile), frames presented when the
// screen changed, and waits for input that cost nothing until an event comes.
#include <emscripten.h>

#include <cmath>

#include "pc/halt.hpp"
#include "pc/host/run.hpp"
#include "pc/host/web_browser.hpp"
#include "pc/host/web_host.hpp"
#include "pc/machine.hpp"

namespace pc::web {

namespace {
// A browser's timers fire a few milliseconds late at best, so the machine may run further
// ahead before it sleeps than in the window, and may fall further behind before it is moved
// up: a late wake-up is then paid back by the next polls, and the pace stays right on average.
constexpr double machine_lead_allowed_ms = 4;
constexpr double machine_lag_allowed_ms = 40;
// The page's events only arrive while the program sleeps: it sleeps at least this often.
constexpr double yield_interval_ms = 8;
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
  const Nanoseconds wall = wall_ns();
  const auto lag_allowed = static_cast<Nanoseconds>(machine_lag_allowed_ms * ns_per_ms);
  if (m.clock.now_ns() + lag_allowed < wall) m.clock.advance_to(wall - lag_allowed);
  const double lead_ms = m.clock.now_ns() > wall ? static_cast<double>(m.clock.now_ns() - wall) / ns_per_ms : 0.0;
  const bool ahead = lead_ms > machine_lead_allowed_ms;
  if (!ahead && emscripten_get_now() - last_yield_ms_ < yield_interval_ms) return;
  yield_ms(ahead ? static_cast<int>(std::ceil(lead_ms)) : 0);
  if (open_) {
    pump_events(m);
    present_if_changed(m);
  }
}

void Host::wait_for_input(Machine& m) {
  if (!open_) {
    yield_ms(canvasless_wait_ms);
    return;
  }
  bool input = pump_events(m);
  // A frame held back for the page's next animation frame is waited for, never left unshown.
  while (!input) {
    const bool held_back = present_if_changed(m);
    pc_web_wait(-1, held_back ? 1 : 0, key_room(m) ? 1 : 0);
    last_yield_ms_ = emscripten_get_now();
    input = pump_events(m);
  }
  present_if_changed(m);
  // Time spent waiting is not owed back as a burst of fast polls.
  m.clock.advance_to(wall_ns());
}

}  // namespace pc::web

namespace pc {

int run_in_page(const std::string& title, const std::function<int()>& program) {
  web::Host host(title);
  return run_on_host(host, program);
}

}  // namespace pc
