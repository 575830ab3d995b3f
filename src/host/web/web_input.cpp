// The page's events in the emulated PC's terms: key words for the BIOS queue, pointer
// positions in screen pixels and button changes for the mouse driver. The page sends a
// printable character only as typed text, and a control key or a key without a character
// only as a key press, never both for one key, as the window host does.
#include <string>
#include <utility>

#include "base/exit_status.hpp"
#include "pc/halt.hpp"
#include "host/core/text_input.hpp"
#include "host/web/web_browser.hpp"
#include "host/web/web_host.hpp"
#include "pc/keyboard.hpp"
#include "pc/machine.hpp"

#include <emscripten.h>

namespace pc::web {

namespace {

std::optional<std::uint16_t> control_key_word(int key) {
  switch (static_cast<ControlKey>(key)) {
    case ControlKey::escape: return key_escape;
    case ControlKey::enter: return key_enter;
    case ControlKey::backspace: return key_backspace;
    case ControlKey::tab: return key_tab;
  }
  return std::nullopt;
}

// A key without a character as the page names it: the key, and its block and shift held.
std::optional<std::uint16_t> extended_key_word(int key, int place) {
  if (key < 0 || key > static_cast<int>(ExtendedKey::right) || place < 0 || place > 7) return std::nullopt;
  return key_word_for(static_cast<ExtendedKey>(key), static_cast<KeyBlock>(place / 4 != 0), static_cast<KeyShift>(place % 4));
}

std::optional<MouseButton> driver_button(int button) {
  switch (button) {
    case 0: return MouseButton::left;
    case 1: return MouseButton::right;
    case 2: return MouseButton::middle;
    default: return std::nullopt;
  }
}

std::string utf8_of(int code_point) {
  const auto c = static_cast<std::uint32_t>(code_point);
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace

bool Host::key_room(const Machine& m) { return m.keyboard.size() < BiosKeyboard::capacity; }

void Host::move_pointer(Machine& m, int canvas_x, int canvas_y) {
  pointer_place_ = PointerPlace{canvas_x, canvas_y, m.video.width(), m.video.height()};
  int width = 0, height = 0;
  pc_web_canvas_size(&width, &height);
  const ScreenPoint p =
      window_to_screen(picture_rect(width, height), m.video.width(), m.video.height(), canvas_x, canvas_y);
  pointer_inside_picture_ = p.inside;
  m.mouse.host_move_to(p.x, p.y);
  update_host_cursor(m);
}

std::optional<Host::TakenEvent> Host::next_event(const Machine& m) {
  if (taken_) return std::exchange(taken_, std::nullopt);
  int a = 0, b = 0;
  const auto kind = static_cast<PageEvent>(pc_web_next_event(key_room(m) ? 1 : 0, &a, &b));
  if (kind == PageEvent::none) return std::nullopt;
  return TakenEvent{kind, a, b};
}

void Host::take_buttons(Machine& m, TakenEvent e) {
  // The button changes queued together came together (with the pointer's moves between
  // them, as the page sends the place of each): the feed hands them on one at a time.
  for (;;) {
    if (e.kind == PageEvent::pointer_moved) {
      move_pointer(m, e.a, e.b);
    } else if (e.kind != PageEvent::button_changed) {
      taken_ = e;
      return;
    } else if (const auto button = driver_button(e.a); button && !buttons_.take(m.mouse, *button, e.b != 0)) {
      taken_ = e;  // the next batch
      return;
    }
    const auto next = next_event(m);
    if (!next) return;
    e = *next;
  }
}

std::optional<Nanoseconds> Host::button_change_due(const Machine& m) {
  if (!buttons_.pending() && !(taken_ && taken_->kind == PageEvent::button_changed)) return std::nullopt;
  const Nanoseconds now = m.clock.now_ns();
  return buttons_.held_until(now, m.clock.service_calls(), m.mouse.button_change_unread()).value_or(now);
}

bool Host::pump_events(Machine& m) {
  if (pointer_place_ && (pointer_place_->screen_width != m.video.width() || pointer_place_->screen_height != m.video.height()))
    move_pointer(m, pointer_place_->canvas_x, pointer_place_->canvas_y);
  // As on the window host: button changes reach the driver as ButtonFeed allows, and the
  // events after one wait with it, queued in the page (or here, the one taken already).
  bool input = false;
  const Nanoseconds now = m.clock.now_ns();
  const std::uint64_t calls = m.clock.service_calls();
  for (;;) {
    if (buttons_.pending()) {
      if (!buttons_.deliver(m.mouse, now, calls)) break;
      input = true;
      continue;
    }
    const auto e = next_event(m);
    if (!e) break;
    if (e->kind == PageEvent::button_changed) {
      if (buttons_.held_until(now, calls, m.mouse.button_change_unread())) {
        taken_ = e;
        break;
      }
      take_buttons(m, *e);
      input = true;
      continue;
    }
    input = handle_event(m, *e) || input;
  }
  if (close_requested_) throw Halt{base::exit_ok};
  return input;
}

bool Host::handle_event(Machine& m, const TakenEvent& e) {
  switch (e.kind) {
    case PageEvent::none:
    case PageEvent::button_changed: return false;
    case PageEvent::pointer_moved: move_pointer(m, e.a, e.b); return true;
    case PageEvent::control_key:
      if (const auto word = control_key_word(e.a)) {
        m.keyboard.push(*word);
        return true;
      }
      return false;
    case PageEvent::extended_key:
      if (const auto word = extended_key_word(e.a, e.b)) {
        m.keyboard.push(*word);
        return true;
      }
      return false;
    case PageEvent::key_chord:
      if (e.a <= 0 || e.a >= 0x80 || (e.b != static_cast<int>(KeyShift::ctrl) && e.b != static_cast<int>(KeyShift::alt)))
        return false;
      if (const auto word = key_word_for_chord(static_cast<char>(e.a), static_cast<KeyShift>(e.b))) {
        m.keyboard.push(*word);
        return true;
      }
      return false;
    case PageEvent::text_typed: {
      const auto words = key_words_for_text(utf8_of(e.a));
      for (std::uint16_t word : words) m.keyboard.push(word);
      return !words.empty();
    }
    case PageEvent::stop: close_requested_ = true; return false;
    case PageEvent::focus_lost: m.mouse.host_release_all(); return true;
    case PageEvent::pointer_left:
      pointer_inside_picture_ = false;
      update_host_cursor(m);
      return false;
    case PageEvent::canvas_resized:
      presented_.reset();
      if (pointer_place_) move_pointer(m, pointer_place_->canvas_x, pointer_place_->canvas_y);
      return false;
  }
  return false;
}

}  // namespace pc::web
