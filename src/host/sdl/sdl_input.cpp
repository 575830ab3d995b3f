// SDL's events in the emulated PC's terms: key words for the BIOS queue, pointer positions in
// screen pixels and button changes for the mouse driver, and the window's own events.
// Printable characters come only from text input (so keyboard layouts work) and control keys
// and keys without a character only from key presses; SDL sends no text for those, so no key
// arrives twice. The keypad's keys give text while NumLock is on (or Shift is held with it
// off), and are navigation keys otherwise.
#include <algorithm>
#include <thread>
#include <utility>

#include "base/exit_status.hpp"
#include "host/core/text_input.hpp"
#include "host/sdl/sdl_host.hpp"
#include "pc/halt.hpp"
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

// Keys without a character by where they are on the keyboard, whatever the layout.
struct ExtendedPlace {
  SDL_Scancode scancode;
  ExtendedKey key;
  KeyBlock block;
};
constexpr ExtendedPlace extended_places[] = {
    {SDL_SCANCODE_F1, ExtendedKey::f1, KeyBlock::grey},
    {SDL_SCANCODE_F2, ExtendedKey::f2, KeyBlock::grey},
    {SDL_SCANCODE_F3, ExtendedKey::f3, KeyBlock::grey},
    {SDL_SCANCODE_F4, ExtendedKey::f4, KeyBlock::grey},
    {SDL_SCANCODE_F5, ExtendedKey::f5, KeyBlock::grey},
    {SDL_SCANCODE_F6, ExtendedKey::f6, KeyBlock::grey},
    {SDL_SCANCODE_F7, ExtendedKey::f7, KeyBlock::grey},
    {SDL_SCANCODE_F8, ExtendedKey::f8, KeyBlock::grey},
    {SDL_SCANCODE_F9, ExtendedKey::f9, KeyBlock::grey},
    {SDL_SCANCODE_F10, ExtendedKey::f10, KeyBlock::grey},
    {SDL_SCANCODE_F11, ExtendedKey::f11, KeyBlock::grey},
    {SDL_SCANCODE_F12, ExtendedKey::f12, KeyBlock::grey},
    {SDL_SCANCODE_INSERT, ExtendedKey::insert, KeyBlock::grey},
    {SDL_SCANCODE_DELETE, ExtendedKey::delete_key, KeyBlock::grey},
    {SDL_SCANCODE_HOME, ExtendedKey::home, KeyBlock::grey},
    {SDL_SCANCODE_END, ExtendedKey::end, KeyBlock::grey},
    {SDL_SCANCODE_PAGEUP, ExtendedKey::page_up, KeyBlock::grey},
    {SDL_SCANCODE_PAGEDOWN, ExtendedKey::page_down, KeyBlock::grey},
    {SDL_SCANCODE_UP, ExtendedKey::up, KeyBlock::grey},
    {SDL_SCANCODE_DOWN, ExtendedKey::down, KeyBlock::grey},
    {SDL_SCANCODE_LEFT, ExtendedKey::left, KeyBlock::grey},
    {SDL_SCANCODE_RIGHT, ExtendedKey::right, KeyBlock::grey},
    {SDL_SCANCODE_KP_0, ExtendedKey::insert, KeyBlock::keypad},
    {SDL_SCANCODE_KP_PERIOD, ExtendedKey::delete_key, KeyBlock::keypad},
    {SDL_SCANCODE_KP_7, ExtendedKey::home, KeyBlock::keypad},
    {SDL_SCANCODE_KP_1, ExtendedKey::end, KeyBlock::keypad},
    {SDL_SCANCODE_KP_9, ExtendedKey::page_up, KeyBlock::keypad},
    {SDL_SCANCODE_KP_3, ExtendedKey::page_down, KeyBlock::keypad},
    {SDL_SCANCODE_KP_8, ExtendedKey::up, KeyBlock::keypad},
    {SDL_SCANCODE_KP_2, ExtendedKey::down, KeyBlock::keypad},
    {SDL_SCANCODE_KP_4, ExtendedKey::left, KeyBlock::keypad},
    {SDL_SCANCODE_KP_6, ExtendedKey::right, KeyBlock::keypad},
};

std::optional<std::uint16_t> extended_key_word(const SDL_Keysym& keysym) {
  for (const ExtendedPlace& place : extended_places) {
    if (place.scancode != keysym.scancode) continue;
    const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    if (place.block == KeyBlock::keypad && ((keysym.mod & KMOD_NUM) != 0) != shift) return std::nullopt;  // a digit
    const KeyShift held = (keysym.mod & KMOD_ALT) != 0             ? KeyShift::alt
                          : (keysym.mod & KMOD_CTRL) != 0          ? KeyShift::ctrl
                          : shift && place.block == KeyBlock::grey ? KeyShift::shift
                                                                   : KeyShift::none;
    return key_word_for(place.key, place.block, held);
  }
  return std::nullopt;
}

// A letter, digit or bracket key with Ctrl or Alt held (not both: that is AltGr on some
// systems, which types a character), as the PC's keyboard takes it: letters by the layout's
// letter, digits and brackets by their place. None for any other key or shift.
struct Chord {
  char key;
  KeyShift shift;
};
std::optional<Chord> chord_of(const SDL_Keysym& keysym) {
  const bool alt = (keysym.mod & KMOD_ALT) != 0 && (keysym.mod & KMOD_MODE) == 0;
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  if (alt == ctrl) return std::nullopt;
  const KeyShift shift = alt ? KeyShift::alt : KeyShift::ctrl;
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) return Chord{static_cast<char>(keysym.sym), shift};
  if (keysym.scancode >= SDL_SCANCODE_1 && keysym.scancode <= SDL_SCANCODE_9)
    return Chord{static_cast<char>('1' + (keysym.scancode - SDL_SCANCODE_1)), shift};
  switch (keysym.scancode) {
    case SDL_SCANCODE_0: return Chord{'0', shift};
    case SDL_SCANCODE_LEFTBRACKET: return Chord{'[', shift};
    case SDL_SCANCODE_BACKSLASH: return Chord{'\\', shift};
    case SDL_SCANCODE_RIGHTBRACKET: return Chord{']', shift};
    default: return std::nullopt;
  }
}

bool is_enter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

}  // namespace

void Host::move_pointer(Machine& m, int window_x, int window_y) {
  pointer_.move_to(m, window_->picture_in_window(), window_x, window_y);
  update_host_cursor(m);
}

void Host::update_host_cursor(const Machine& m) {
  if (!window_) return;
  if (const std::optional<bool> hidden = pointer_.cursor_hidden_change(m)) window_->set_host_cursor_hidden(*hidden);
}

bool Host::handle_event(const SDL_Event& e, Machine& m) {
  switch (e.type) {
    case SDL_QUIT: close_requested_ = true; return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: close_requested_ = true; return true;
        case SDL_WINDOWEVENT_EXPOSED:
          // A change of size SDL did not notice (it took the size it asked for on entering full
          // screen as done) still exposes the window: the real size is asked again.
          if (!window_->size_still_right()) window_->size_changed();
          window_->show_again(presentation_);
          return false;
        case SDL_WINDOWEVENT_SIZE_CHANGED: window_->size_changed(); return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Releases would go to another window; keys need nothing, as the BIOS queue holds
          // presses only and the system stops repeating a key when focus leaves.
          m.mouse.host_release_all();
          return true;
        case SDL_WINDOWEVENT_LEAVE:
          pointer_.left_window();
          update_host_cursor(m);
          return false;
        default: return false;
      }
    case SDL_KEYDOWN: {
      const SDL_Keycode key = e.key.keysym.sym;
      chord_text_follows_ = false;
      if (const std::optional<Chord> chord = chord_of(e.key.keysym)) {
        // The window system may also send the key's character as text (Alt+a as "a"); the PC
        // gives none, so that text is dropped.
        chord_text_follows_ = true;
        const std::optional<std::uint16_t> word = key_word_for_chord(chord->key, chord->shift);
        if (!word) return false;
        m.keyboard.push(*word);
        return true;
      }
      if (is_enter(key) && (e.key.keysym.mod & KMOD_ALT) != 0) {
        if (e.key.repeat == 0) window_->toggle_fullscreen();
        return false;
      }
      auto word = control_key_word(key);
      if (!word) word = extended_key_word(e.key.keysym);
      if (!word) return false;
      m.keyboard.push(*word);
      return true;
    }
    case SDL_TEXTINPUT: {
      if (std::exchange(chord_text_follows_, false)) return false;
      const auto words = key_words_for_text(e.text.text);
      for (std::uint16_t word : words) m.keyboard.push(word);
      return !words.empty();
    }
    case SDL_MOUSEMOTION: move_pointer(m, e.motion.x, e.motion.y); return true;
    default: return false;  // button changes go through input delivery, several at a time
  }
}

void Host::take_events() {
  SDL_PumpEvents();
  const Nanoseconds now = wall_ns();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) queue_.push_back({e, now});
}

bool Host::wait_for_event(std::optional<std::chrono::nanoseconds> timeout) {
  bool for_title = false;
  if (const std::optional<Nanoseconds> wake = title_pace_.wake_ns()) {
    const Nanoseconds now = wall_ns();
    const std::chrono::nanoseconds until{*wake > now ? *wake - now : 0};
    for_title = !timeout || until < *timeout;
    if (for_title) timeout = until;
  }
  std::optional<std::chrono::milliseconds> limit;
  if (timeout) limit = std::chrono::ceil<std::chrono::milliseconds>(*timeout);
  if (const std::optional<bool> ready = wait_on_window_system(window_->handle(), limit)) {
    if (*ready) take_events();
  } else {
    SDL_Event e;
    const bool got = limit ? SDL_WaitEventTimeout(&e, static_cast<int>(limit->count())) : SDL_WaitEvent(&e);
    if (got) {
      queue_.push_back({e, wall_ns()});
      take_events();
    } else if (!timeout) {
      // An error must not turn into a busy loop.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A wait that ran out has just looked at the window system and found nothing: no need to look again.
  }
  show_due_title();
  return for_title;
}

namespace {
bool is_button_event(const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP; }
}  // namespace

std::optional<Nanoseconds> Host::next_event_due(const Machine& m) {
  if (queue_.empty()) return input_.next_due(m, std::nullopt, false);
  return input_.next_due(m, queue_.front().wall_ns, is_button_event(queue_.front().event));
}

InputQueue::Front Host::front(const Machine& m) {
  if (queue_.empty() || queue_.front().wall_ns > m.clock.now_ns()) return Front::none;
  return is_button_event(queue_.front().event) ? Front::button : Front::other;
}

InputQueue::ButtonChange Host::front_button() const {
  const SDL_MouseButtonEvent& e = queue_.front().event.button;
  return {driver_button(e.button), e.type == SDL_MOUSEBUTTONDOWN};
}

void Host::take_into_batch(Machine& m) {
  const SDL_MouseButtonEvent& e = queue_.front().event.button;
  move_pointer(m, e.x, e.y);
  queue_.pop_front();
}

InputQueue::Handled Host::deliver_front(Machine& m) {
  const bool input = handle_event(queue_.front().event, m);
  queue_.pop_front();
  return input ? Handled::input : Handled::nothing;
}

bool Host::deliver_due_events(Machine& m) {
  if (window_) {
    pointer_.follow_mode_change(m, window_->picture_in_window());
    update_host_cursor(m);
  }
  const bool input = input_.deliver_due(m, *this);
  if (input) {
    answered_at_ns_ = m.clock.now_ns() + answer_time_ns;
    quiet_since_input_ = false;
  }
  end_if_closed();
  return input;
}

void Host::end_if_closed() {
  if (close_requested_) throw Halt{base::exit_ok};
}

}  // namespace pc::sdl
