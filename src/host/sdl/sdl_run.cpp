// The window host's side of running a program: pacing machine time against the wall clock,
// presenting the screen once the program has answered its input, and blocking without using
// the processor while the machine is ahead or the program waits for input.
#include <algorithm>
#include <thread>

#include "host/core/benchmark_switches.hpp"
#include "host/core/pacing.hpp"
#include "host/core/run.hpp"
#include "host/sdl/sdl_host.hpp"
#include "pc/halt.hpp"
#include "pc/machine.hpp"

namespace pc::sdl {

namespace {
// Waiting for input with no window: nothing can come, as on a PC with no keyboard attached.
constexpr auto windowless_wait = std::chrono::milliseconds(50);
// A host too slow to catch up with the wall clock still shows a frame this often.
constexpr auto longest_without_frame = std::chrono::milliseconds(50);
}  // namespace

Host::Host(std::string title, Refusals refusals) : title_(std::move(title)), refusals_(refusals) {}

Host::~Host() {
  window_.reset();
  video_.reset();
}

bool Host::has_display() const {
  if (!video_) video_.emplace();
  return video_->usable();
}

void Host::open_window() {
  if (window_ || !has_display()) return;
  window_ = std::make_unique<Window>(title_);
  presentation_.redraw_all();
  title_pace_.reset(title_);
  pointer_.reset();
  close_requested_ = false;
  quiet_since_input_ = false;
  // The time the window took to open is not owed to the program.
  next_look_ns_ = 0;
  catch_up_at_once_ = true;
}

void Host::close_window() {
  window_.reset();
  // Events of the window that is gone must not reach the next one.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  queue_.clear();
  input_.clear();
}

Nanoseconds Host::wall_ns() const {
  return static_cast<Nanoseconds>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - wall_origin_).count());
}

void Host::present_if_answered(Machine& m) {
  if (!window_ || m.clock.now_ns() < answered_at_ns_) return;
  update_host_cursor(m);
  if (!window_->present(m, presentation_)) return;
  last_present_ = Clock::now();
  if (!first_frame_shown_) {
    first_frame_shown_ = true;
    end_if_measuring_first_frame();
  }
}

void Host::on_poll(Machine& m) {
  // Most polling calls end here, with no clock read and no call into SDL.
  if (m.clock.now_ns() < next_look_ns_) return;
  keep_pace(m);
}

void Host::keep_pace(Machine& m) {
  deliver_due_events(m);
  if (catch_up_at_once_) {
    m.clock.advance_to(wall_ns());
    catch_up_at_once_ = false;
  }
  const PacingStep step = pacing_step(m.clock.now_ns(), wall_ns(), owed_limit_ns_);
  m.clock.advance_to(step.machine_now_ns);
  if (step.caught_up) owed_limit_ns_ = owed_limit_ns;
  const Nanoseconds now = m.clock.now_ns();
  if (!step.caught_up) {
    // Behind: run the owed passes, with the input that came meanwhile delivered at its time.
    take_events();
    if (Clock::now() - last_present_ > longest_without_frame) present_if_answered(m);
    next_look_ns_ = std::min(wall_ns(), next_event_due(m).value_or(~Nanoseconds{0}));
    return;
  }
  if (now < answered_at_ns_) {
    // Caught up, but the program has not answered its last input yet: no frame before it has.
    next_look_ns_ = answered_at_ns_;
    return;
  }
  show_due_title();
  present_if_answered(m);
  const std::optional<Nanoseconds> due = next_event_due(m);
  if (window_ && quiet_since_input_ && may_wait_untimed(m.mouse.button_state(), m.keyboard.size(), due.has_value())) {
    // Nothing the program does shows before input comes: no wake-up until it does, and the
    // wait is paid back then.
    wait_for_event(std::nullopt);
    owed_limit_ns_ = untimed_wait_owed_limit_ns;
    next_look_ns_ = std::min(wall_ns(), next_event_due(m).value_or(~Nanoseconds{0}));
    return;
  }
  // Wait for input, or as long as the machine may idle; a button change held back for the
  // program to read is looked at again sooner.
  std::chrono::nanoseconds timeout{window_ ? idle_wait_ns : 0};
  if (due && *due > now) timeout = std::min(timeout, std::chrono::nanoseconds(*due - now));
  if (window_) {
    // A wait cut short for a title is no idle wait.
    const bool for_title = wait_for_event(timeout);
    quiet_since_input_ = !for_title && queue_.empty() && !input_.pending();
  } else {
    std::this_thread::sleep_for(std::chrono::nanoseconds(idle_wait_ns));
  }
  next_look_ns_ = std::min(wall_ns(), next_event_due(m).value_or(~Nanoseconds{0}));
}

void Host::wait_for_input(Machine& m) {
  if (!window_) {
    std::this_thread::sleep_for(windowless_wait);
    return;
  }
  // Time spent waiting is not owed back as a burst of fast polls.
  m.clock.advance_to(wall_ns());
  bool input = deliver_due_events(m);
  while (!input) {
    // The program waits: it has answered all it was given.
    answered_at_ns_ = 0;
    present_if_answered(m);
    std::optional<std::chrono::nanoseconds> timeout;
    if (const auto due = next_event_due(m))
      timeout = std::chrono::nanoseconds(*due > m.clock.now_ns() ? *due - m.clock.now_ns() : 0);
    wait_for_event(timeout);
    m.clock.advance_to(wall_ns());
    input = deliver_due_events(m);
  }
  next_look_ns_ = m.clock.now_ns();
}

}  // namespace pc::sdl

namespace pc {

int run_in_window(const std::string& title, const std::function<int()>& program) {
  sdl::Host host(title);
  return run_on_host(host, program);
}

}  // namespace pc
