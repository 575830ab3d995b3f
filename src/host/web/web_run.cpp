// The web host's side of running a program: machine time kept in step with the page's clock
// by sleeping in the browser (the C++ stack is kept meanwhile), frames presented when the
// screen changed, and waits for input that cost nothing until an event comes.
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "host/core/pacing.hpp"
#include "host/core/run.hpp"
#include "host/web/web_browser.hpp"
#include "host/web/web_host.hpp"
#include "pc/halt.hpp"
#include "pc/machine.hpp"

namespace pc::web {

namespace {
// The page's events only arrive while the program sleeps: a machine running owed passes still
// yields this often.
constexpr double yield_interval_ms = 8;
// Waiting for input with no canvas: nothing can come, as on a PC with no keyboard attached.
constexpr int canvasless_wait_ms = 50;
constexpr Nanoseconds ns_per_ms = 1'000'000;

int ms_until(Nanoseconds from, Nanoseconds to) {
  return to > from ? static_cast<int>(std::ceil(static_cast<double>(to - from) / ns_per_ms)) : 0;
}
}  // namespace

Host::Host(std::string title) : title_(std::move(title)) { wall_origin_ms_ = last_yield_ms_ = emscripten_get_now(); }

Nanoseconds Host::wall_ns() const {
  return static_cast<Nanoseconds>((emscripten_get_now() - wall_origin_ms_) * static_cast<double>(ns_per_ms));
}

void Host::yield_ms(int ms) {
  emscripten_sleep(static_cast<unsigned>(ms));
  last_yield_ms_ = emscripten_get_now();
}

void Host::on_poll(Machine& m) {
  // Most polling calls end here, with no clock read and no call out to the browser.
  if (m.clock.now_ns() < next_look_ns_) return;
  keep_pace(m);
}

bool Host::deliver_input(Machine& m) {
  const bool input = pump_events(m);
  if (input) {
    answered_at_ns_ = m.clock.now_ns() + answer_time_ns;
    quiet_since_input_ = false;
  }
  return input;
}

void Host::keep_pace(Machine& m) {
  // The pacing of the window host (pacing.hpp), with the browser's sleeps for its waits. The
  // page's events arrive only while the program sleeps and carry no time of their own: those
  // that came during a wait count as come at its end.
  if (!open_) {
    const PacingStep step = pacing_step(m.clock.now_ns(), wall_ns());
    m.clock.advance_to(step.machine_now_ns);
    if (step.caught_up) yield_ms(static_cast<int>(idle_wait_ns / ns_per_ms));
    next_look_ns_ = wall_ns();
    return;
  }
  deliver_input(m);
  if (catch_up_at_once_) {
    m.clock.advance_to(wall_ns());
    catch_up_at_once_ = false;
  }
  const PacingStep step = pacing_step(m.clock.now_ns(), wall_ns(), owed_limit_ns_);
  m.clock.advance_to(step.machine_now_ns);
  const Nanoseconds now = m.clock.now_ns();
  if (!step.caught_up) {
    // Behind: run the owed passes, yielding now and then so that the page's events come.
    if (emscripten_get_now() - last_yield_ms_ >= yield_interval_ms) {
      // What the burst drew is shown before the pause.
      const bool held_back = now >= answered_at_ns_ && present_if_changed(m);
      pc_web_sleep(0, held_back ? 1 : 0);
      last_yield_ms_ = emscripten_get_now();
    }
    next_look_ns_ = std::min(wall_ns(), now + static_cast<Nanoseconds>(yield_interval_ms * ns_per_ms));
    return;
  }
  owed_limit_ns_ = owed_limit_ns;
  if (now < answered_at_ns_) {
    // Caught up, but the program has not answered its last input yet: no frame before it has.
    next_look_ns_ = answered_at_ns_;
    return;
  }
  const bool held_back = present_if_changed(m);
  const std::optional<Nanoseconds> due = button_change_due(m);
  const bool untimed =
      !held_back && quiet_since_input_ && may_wait_untimed(m.mouse.button_state(), m.keyboard.size(), due.has_value());
  if (untimed) {
    // Nothing the program does shows before input comes: no wake-up until it does.
    pc_web_wait(-1, 0, key_room(m) ? 1 : 0);
  } else {
    // Wait for input, or as long as the machine may idle; a button change held back for the
    // program to read is looked at again sooner, and a frame held back once the page drew the last.
    int timeout_ms = static_cast<int>(idle_wait_ns / ns_per_ms);
    if (due) timeout_ms = std::min(timeout_ms, ms_until(now, *due));
    const double slept_from_ms = emscripten_get_now();
    pc_web_sleep(timeout_ms, held_back ? 1 : 0);
    quiet_since_input_ = emscripten_get_now() - slept_from_ms >= timeout_ms && !due;
  }
  last_yield_ms_ = emscripten_get_now();
  // What came meanwhile is delivered at the machine time of the wake-up, once the passes owed
  // for the wait have run; beyond what may be paid back, the wait is forgiven.
  const Nanoseconds woke_ns = wall_ns();
  owed_limit_ns_ = untimed ? untimed_wait_owed_limit_ns : owed_limit_ns;
  if (woke_ns > owed_limit_ns_) m.clock.advance_to(woke_ns - owed_limit_ns_);
  next_look_ns_ = woke_ns;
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
      pc_web_sleep(ms_until(m.clock.now_ns(), *due), held_back ? 1 : 0);
    } else {
      pc_web_wait(-1, held_back ? 1 : 0, key_room(m) ? 1 : 0);
    }
    last_yield_ms_ = emscripten_get_now();
    // Time spent waiting is not owed back as a burst of fast polls, and it passes for the
    // held change, however far ahead of the page's clock the machine ran.
    m.clock.advance_to(std::max(
        wall_ns(), m.clock.now_ns() + static_cast<Nanoseconds>((last_yield_ms_ - waited_from_ms) * ns_per_ms)));
    input = pump_events(m);
  }
  m.clock.advance_to(wall_ns());
  next_look_ns_ = m.clock.now_ns();
}

}  // namespace pc::web

namespace pc {

int run_in_page(const std::string& title, const std::function<int()>& program) {
  web::Host host(title);
  return run_on_host(host, program);
}

}  // namespace pc
