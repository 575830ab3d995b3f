// The page's events in the emulated PC's terms: key words for the BIOS queue, pointer
// positions in screen pixels and button changes for the mouse driver. The page sends a
// printable character only as typed text, and a control key or a key without a character
// only as a key press, never both for one key, as the window host does.
#include <utility>

#include "base/exit_status.hpp"
#include "host/core/text_input.hpp"
#include "host/web/web_browser.hpp"
#include "host/web/web_host.hpp"
#include "pc/halt.hpp"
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
  return key_word_for(static_cast<ExtendedKey>(key), static_cast<KeyBlock>(place / 4 != 0),
                      static_cast<KeyShift>(place % 4));
}

std::optional<MouseButton> driver_button(int button) {
  switch (static_cast<PageButton>(button)) {
    case PageButton::left: return MouseButton::left;
    case PageButton::right: return MouseButton::right;
    case PageButton::middle: return MouseButton::middle;
    case PageButton::other: break;
  }
  return std::nullopt;
}

}  // namespace

bool Host::key_room(const Machine& m) { return m.keyboard.size() < BiosKeyboard::capacity; }

void Host::move_pointer(Machine& m, int canvas_x, int canvas_y) {
  pointer_.move_to(m, picture(), canvas_x, canvas_y);
  update_host_cursor(m);
}

std::int32_t Host::page_state(PageStateWord word) {
  if (!page_state_) page_state_ = pc_web_page_state(static_cast<int>(PageStateWord::count));
  return page_state_[static_cast<int>(word)];
}

bool Host::take_batch(const Machine& m) {
  // The page's queue is only looked at in the module's memory until there is something to
  // take: the host looks many times for each event.
  const auto room = static_cast<int>(BiosKeyboard::capacity - m.keyboard.size());
  if (page_state(PageStateWord::others_queued) == 0 && (room == 0 || page_state(PageStateWord::keys_queued) == 0))
    return false;
  batch_size_ = pc_web_take_events(room, batch_.data(), batch_capacity);
  batch_at_ = 0;
  return batch_size_ > 0;
}

void Host::put_back_batch() {
  constexpr int words = static_cast<int>(EventWord::count);
  if (batch_at_ < batch_size_) pc_web_put_back(batch_.data() + batch_at_ * words, batch_size_ - batch_at_);
  batch_size_ = batch_at_ = 0;
}

std::optional<Host::TakenEvent> Host::next_event(const Machine& m) {
  if (batch_at_ == batch_size_ && !take_batch(m)) return std::nullopt;
  // Each event takes at most one key word, so the keys taken fit the room they were taken for.
  const std::int32_t* e = batch_.data() + batch_at_++ * static_cast<int>(EventWord::count);
  return TakenEvent{static_cast<PageEvent>(e[static_cast<int>(EventWord::kind)]), e[static_cast<int>(EventWord::a)],
                    e[static_cast<int>(EventWord::b)]};
}

InputQueue::Front Host::front(const Machine& m) {
  if (!taken_) {
    const std::optional<TakenEvent> e = next_event(m);
    if (!e) return Front::none;
    taken_ = *e;
  }
  switch (taken_->kind) {
    case PageEvent::button_changed: return Front::button;
    // The page sends the place of each button change as a move before it.
    case PageEvent::pointer_moved: return Front::with_button;
    default: return Front::other;
  }
}

InputQueue::ButtonChange Host::front_button() const { return {driver_button(taken_->a), taken_->b != 0}; }

void Host::take_into_batch(Machine& m) {
  if (taken_->kind == PageEvent::pointer_moved) move_pointer(m, taken_->a, taken_->b);
  taken_.reset();
}

InputQueue::Handled Host::deliver_front(Machine& m) {
  const TakenEvent e = *std::exchange(taken_, std::nullopt);
  return handle_event(m, e) ? Handled::input : Handled::nothing;
}

std::optional<Nanoseconds> Host::button_change_due(const Machine& m) {
  if (input_.pending() || (taken_ && taken_->kind == PageEvent::button_changed))
    return input_.next_due(m, m.clock.now_ns(), true);
  // An event behind a change the program has not seen yet goes once it has.
  if (taken_) return input_.change_unread_until(m);
  return std::nullopt;
}

bool Host::pump_events(Machine& m) {
  pointer_.follow_mode_change(m, picture());
  update_host_cursor(m);
  const bool input = input_.deliver_due(m, *this);
  // What is left waits in the page's queue, where the page sees it when the host waits.
  put_back_batch();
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
      if (e.a <= 0 || e.a >= 0x80 ||
          (e.b != static_cast<int>(KeyShift::ctrl) && e.b != static_cast<int>(KeyShift::alt)))
        return false;
      if (const auto word = key_word_for_chord(static_cast<char>(e.a), static_cast<KeyShift>(e.b))) {
        m.keyboard.push(*word);
        return true;
      }
      return false;
    case PageEvent::text_typed:
      if (const auto word = key_word_for_character(static_cast<char32_t>(e.a))) {
        m.keyboard.push(*word);
        return true;
      }
      return false;
    case PageEvent::stop: close_requested_ = true; return false;
    case PageEvent::focus_lost: m.mouse.host_release_all(); return true;
    case PageEvent::pointer_left:
      pointer_.left_window();
      update_host_cursor(m);
      return false;
    case PageEvent::canvas_resized:
      pc_web_canvas_size(&canvas_.width, &canvas_.height);
      pointer_.map_again(m, picture());
      update_host_cursor(m);
      return false;
  }
  return false;
}

}  // namespace pc::web
