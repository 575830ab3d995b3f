// SDL's events in the emulated PC's terms: key words for the BIOS queue, pointer positions in
// screen pixels and button changes for the mouse driver, and the window's own events.
// Printable characters come only from text input (so keyboard layouts work) and control keys
// only from key presses; SDL sends no text for a control key, so no key arrives twice.
#include <algorithm>
#include <thread>

#include "pc/halt.hpp"
#include "pc/host/sdl_host.hpp"
#include "pc/host/text_input.hpp"
#include "pc/keyboard.hpp"
#include "pc/machine.hpp"

namespace pc::sdl {

namespace {

std::optional<std::uint16_t> control_key_word(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return key_escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key_enter;
    case SDLK_BACKSPACE: return key_backspace;
    case SDLK_TAB: return key_tab;
    default: return std::nullopt;
  }
}

std::optional<MouseButton> driver_button(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton::left;
    case SDL_BUTTON_RIGHT: return MouseButton::right;
    case SDL_BUTTON_MIDDLE: return MouseButton::middle;
    default: return std::nullopt;  // the side buttons; the wheel sends no button events
  }
}

bool is_enter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

}  // namespace

void Host::move_pointer(Machine& m, int window_x, int window_y) {
  pointer_place_ = PointerPlace{window_x, window_y, m.video.width(), m.video.height()};
  const ScreenPoint p = window_to_screen(window_->picture_in_window(), m.video.width(), m.video.height(), window_x, window_y);
  pointer_inside_picture_ = p.inside;
  m.mouse.host_move_to(p.x, p.y);
  update_host_cursor(m);
}

void Host::update_host_cursor(const Machine& m) {
  // One pointer only: the host's own is hidden where the driver's is drawn.
  if (window_) window_->set_host_cursor_hidden(pointer_inside_picture_ && m.mouse.pointer_shown());
}

bool Host::handle_event(const SDL_Event& e, Machine& m) {
  switch (e.type) {
    case SDL_QUIT:
      close_requested_ = true;
      return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: close_requested_ = true; return true;
        case SDL_WINDOWEVENT_EXPOSED:
          // A change of size SDL did not notice (it took the size it asked for on entering full
          // screen as done) still exposes the window: the real size is asked again.
          if (!window_->size_still_right()) window_->size_changed();
          window_->show_again();
          return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED: window_->size_changed(); return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Releases would go to another window; keys need nothing, as the BIOS queue holds
          // presses only and the system stops repeating a key when focus leaves.
          m.mouse.host_release_all();
          return true;
        case SDL_WINDOWEVENT_LEAVE:
          pointer_inside_picture_ = false;
          update_host_cursor(m);
          return false;
        default: return false;
      }
    case SDL_KEYDOWN: {
      const SDL_Keycode key = e.key.keysym.sym;
      if (is_enter(key) && (e.key.keysym.mod & KMOD_ALT) != 0) {
        if (e.key.repeat == 0) window_->toggle_fullscreen();
        return false;
      }
      const auto word = control_key_word(key);
      if (!word) return false;
      m.keyboard.push(*word);
      return true;
    }
    case SDL_TEXTINPUT: {
      const auto words = key_words_for_text(e.text.text);
      for (std::uint16_t word : words) m.keyboard.push(word);
      return !words.empty();
    }
    case SDL_MOUSEMOTION:
      move_pointer(m, e.motion.x, e.motion.y);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      move_pointer(m, e.button.x, e.button.y);
      const auto button = driver_button(e.button.button);
      if (button) m.mouse.host_button(*button, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    default: return false;
  }
}

void Host::take_events() {
  SDL_PumpEvents();
  const Nanoseconds now = wall_ns();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) queue_.push_back({e, now});
}

void Host::wait_for_event(std::optional<std::chrono::nanoseconds> timeout) {
  std::optional<std::chrono::milliseconds> limit;
  if (timeout) limit = std::chrono::ceil<std::chrono::milliseconds>(*timeout);
  if (const std::optional<bool> ready = wait_on_window_system(window_->handle(), limit)) {
    if (*ready) take_events();
    return;
  }
  SDL_Event e;
  const bool got = timeout ? SDL_WaitEventTimeout(&e, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*timeout).count()))
                           : SDL_WaitEvent(&e);
  if (got) {
    queue_.push_back({e, wall_ns()});
    take_events();
  } else if (!timeout) {
    // An error must not turn into a busy loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A wait that ran out has just looked at the window system and found nothing: no need to look again.
}

namespace {
bool is_button_event(const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP; }
}  // namespace

std::optional<Nanoseconds> Host::next_event_due(const Machine& m) const {
  if (queue_.empty()) return std::nullopt;
  const Nanoseconds at = std::max(queue_.front().wall_ns, m.clock.now_ns());
  // A button change held back for the program to read the last: looked at again soon.
  if (is_button_event(queue_.front().event) && m.mouse.button_change_unread())
    return std::min(std::max(at, m.clock.now_ns() + button_change_recheck_ns), last_button_change_ns_ + button_change_hold_ns);
  return at;
}

bool Host::deliver_due_events(Machine& m) {
  if (pointer_place_ && (pointer_place_->screen_width != m.video.width() || pointer_place_->screen_height != m.video.height()))
    move_pointer(m, pointer_place_->window_x, pointer_place_->window_y);
  // Each event reaches the machine at the machine time of its arrival. The programs read the
  // buttons' state, not a count of presses: after a button change the next one waits until
  // the program has read the state (or for a moment at most, for a program that does not read
  // it), so that a click quicker than the polling (a press and its release in one batch of
  // events) is never lost.
  bool input = false;
  const Nanoseconds now = m.clock.now_ns();
  while (!queue_.empty() && queue_.front().wall_ns <= now) {
    const SDL_Event& e = queue_.front().event;
    const bool button = is_button_event(e);
    if (button && m.mouse.button_change_unread() && now < last_button_change_ns_ + button_change_hold_ns) break;
    input = handle_event(e, m) || input;
    if (button) last_button_change_ns_ = now;
    queue_.pop_front();
  }
  if (input) answered_at_ns_ = now + answer_time_ns;
  end_if_closed();
  return input;
}

void Host::end_if_closed() {
  if (close_requested_) throw Halt{0};
}

}  // namespace pc::sdl
