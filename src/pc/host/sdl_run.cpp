// The window host's side of running a program: pacing machine time against the wall clock,
// presenting frames when the screen changed, and blocking without using the processor while
// the program waits for input.
#include <thread>

#include "pc/halt.hpp"
#include "pc/host/pacing.hpp"
#include "pc/host/run.hpp"
#include "pc/host/sdl_host.hpp"
#include "pc/machine.hpp"

namespace pc::sdl {

namespace {
// Events are taken at least this often while a program polls, even when it is not ahead.
constexpr auto pump_interval = std::chrono::milliseconds(1);
// Waiting for input with no window: nothing can come, as on a PC with no keyboard attached.
constexpr auto windowless_wait = std::chrono::milliseconds(50);
}  // namespace

Host::Host(std::string title) : title_(std::move(title)) {}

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
  presented_.reset();
  pointer_inside_picture_ = false;
  pointer_place_.reset();
  close_requested_ = false;
}

void Host::close_window() {
  window_.reset();
  // Events of the window that is gone must not reach the next one.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

Nanoseconds Host::wall_ns() const {
  return static_cast<Nanoseconds>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - wall_origin_).count());
}

std::optional<Host::Clock::duration> Host::present_if_changed(Machine& m) {
  if (!window_) return std::nullopt;
  update_host_cursor(m);
  const bool shown = m.mouse.pointer_shown();
  const ScreenState state{m.video.generation(), shown, shown ? m.mouse.x() : 0, shown ? m.mouse.y() : 0};
  if (presented_ && *presented_ == state) return std::nullopt;
  const auto now = Clock::now();
  if (presented_ && now - last_present_ < window_->refresh_interval())
    return window_->refresh_interval() - (now - last_present_);
  render_frame(m, frame_, PointerOverlay::with_pointer);
  window_->present(frame_);
  last_present_ = now;
  presented_ = state;
#if defined(FIRST_FRAME_EXIT)
  throw Halt{0};
#endif
  return std::nullopt;
}

void Host::on_poll(Machine& m) {
  const auto now = Clock::now();
  const PacingStep step = pacing_step(m.clock.now_ns(), wall_ns());
  m.clock.advance_to(step.machine_now_ns);
  if (step.sleep_ns == 0 && now - last_pump_ < pump_interval) return;
  if (window_) {
    last_pump_ = now;
    pump_events(m);
    present_if_changed(m);
  }
  if (step.sleep_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(step.sleep_ns));
}

void Host::wait_for_input(Machine& m) {
  if (!window_) {
    std::this_thread::sleep_for(windowless_wait);
    return;
  }
  bool input = pump_events(m);
  // A frame held back for the display's refresh is waited for, never left unshown.
  while (!input) {
    const auto held_back = present_if_changed(m);
    SDL_Event e;
    const bool got = held_back ? SDL_WaitEventTimeout(
                                     &e, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*held_back).count()))
                               : SDL_WaitEvent(&e);
    if (!got) {
      // A timeout lets the held-back frame be shown; an error must not turn into a busy loop.
      if (!held_back) std::this_thread::sleep_for(windowless_wait);
      continue;
    }
    input = handle_event(e, m);
    input = pump_events(m) || input;
    if (!input) present_if_changed(m);  // a resize or an exposure: redraw, then wait again
  }
  present_if_changed(m);
  // Time spent waiting is not owed back as a burst of fast polls.
  m.clock.advance_to(wall_ns());
}

}  // namespace pc::sdl

namespace pc {

int run_in_window(const std::string& title, const std::function<int()>& program) {
  sdl::Host host(title);
  return run_on_host(host, program);
}

}  // namespace pc
