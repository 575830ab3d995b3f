// The page's events in the emulated PC's terms: key words for the BIOS queue, pointer
// positions in screen pixels and button changes for the mouse driver. The page sends a
// printable character only as typed text and a control key only as a key press, never both
// for one key, as the window host does.
#include <string>

#include "base/exit_status.hpp"
#include "pc/halt.hpp"
#include "pc/host/text_input.hpp"
#include "pc/host/web_browser.hpp"
#include "pc/host/web_host.hpp"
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

bool Host::pump_events(Machine& m) {
  // As on the window host: after a button change the next events wait until the program has
  // read the buttons' state (or for a moment at most), so a quick click is never lost.
  if (pointer_place_ && (pointer_place_->screen_width != m.video.width() || pointer_place_->screen_height != m.video.height()))
    move_pointer(m, pointer_place_->canvas_x, pointer_place_->canvas_y);
  if (m.mouse.button_change_unread() && emscripten_get_now() - last_button_change_ms_ < button_change_hold_ms)
    return false;
  bool input = false;
  for (;;) {
    int a = 0, b = 0;
    const auto kind = static_cast<PageEvent>(pc_web_next_event(key_room(m) ? 1 : 0, &a, &b));
    if (kind == PageEvent::none) break;
    switch (kind) {
      case PageEvent::none: break;
      case PageEvent::pointer_moved:
        move_pointer(m, a, b);
        input = true;
        break;
      case PageEvent::button_changed:
        if (const auto button = driver_button(a)) m.mouse.host_button(*button, b != 0);
        input = true;
        break;
      case PageEvent::control_key:
        if (const auto word = control_key_word(a)) {
          m.keyboard.push(*word);
          input = true;
        }
        break;
      case PageEvent::text_typed:
        for (std::uint16_t word : key_words_for_text(utf8_of(a))) {
          m.keyboard.push(word);
          input = true;
        }
        break;
      case PageEvent::stop: close_requested_ = true; break;
      case PageEvent::focus_lost:
        m.mouse.host_release_all();
        input = true;
        break;
      case PageEvent::pointer_left:
        pointer_inside_picture_ = false;
        update_host_cursor(m);
        break;
      case PageEvent::canvas_resized:
        presented_.reset();
        if (pointer_place_) move_pointer(m, pointer_place_->canvas_x, pointer_place_->canvas_y);
        break;
    }
    if (kind == PageEvent::button_changed) {
      last_button_change_ms_ = emscripten_get_now();
      break;
    }
  }
  if (close_requested_) throw Halt{base::exit_ok};
  return input;
}

}  // namespace pc::web
