#include "pc/mouse_driver.hpp"

#include <algorithm>
#include <limits>

#include "pc/video.hpp"

namespace pc {

namespace {

constexpr std::uint16_t button_bit(std::size_t index) { return static_cast<std::uint16_t>(1u << index); }

// The text screen is 400 pixels high, but the driver counts it as 200 units (8 to a row, as
// it counts 8 to a column), so that 8 x 8 units are one character cell.
int screen_rows_per_unit(const VideoMemory& video) { return video.mode() == VideoMode::text_80x25 ? 2 : 1; }

std::int16_t as_signed(std::uint16_t word) { return static_cast<std::int16_t>(word); }
std::uint16_t as_word(std::int16_t value) { return static_cast<std::uint16_t>(value); }

}  // namespace

void MouseDriver::host_move_to(int x, int y) {
  state_.mouse_x = x;
  state_.mouse_y = y / screen_rows_per_unit(video_);
  follow_mouse();
}

void MouseDriver::set_buttons(std::uint16_t down) {
  down &= static_cast<std::uint16_t>(button_bit(0) | button_bit(1) | button_bit(2));
  const auto changed = static_cast<std::uint16_t>(state_.buttons ^ down);
  if (changed == 0) return;  // nothing to count
  state_.buttons = down;
  for (std::size_t index = 0; index < state_.presses.size(); ++index) {
    if ((changed & button_bit(index)) == 0) continue;
    ButtonRecord& record = (down & button_bit(index)) != 0 ? state_.presses[index] : state_.releases[index];
    if (record.count < std::numeric_limits<std::uint16_t>::max()) ++record.count;
    record.x = state_.x;
    record.y = state_.y;
  }
}

void MouseDriver::host_button(MouseButton button, bool down) {
  const std::uint16_t bit = button_bit(static_cast<std::size_t>(button));
  set_buttons(static_cast<std::uint16_t>(down ? state_.buttons | bit : state_.buttons & ~bit));
}

void MouseDriver::host_release_all() { set_buttons(0); }

void MouseDriver::follow_mouse() {
  state_.x = static_cast<std::int16_t>(std::clamp<int>(state_.mouse_x, state_.x_range.min, state_.x_range.max));
  state_.y = static_cast<std::int16_t>(std::clamp<int>(state_.mouse_y, state_.y_range.min, state_.y_range.max));
}

void MouseDriver::reset() {
  const int width = video_.width();
  const int height = video_.height() / screen_rows_per_unit(video_);
  state_.show_counter = -1;
  state_.x_range = {0, static_cast<std::int16_t>(width - 1)};
  state_.y_range = {0, static_cast<std::int16_t>(height - 1)};
  state_.mouse_x = width / 2;
  state_.mouse_y = height / 2;
  state_.presses = {};
  state_.releases = {};
  // The buttons' state is the mouse's own: a button held through a reset is still down.
  follow_mouse();
}

void MouseDriver::answer_record(ButtonRecords& records, std::uint16_t button, REGS& out) {
  out.x.ax = state_.buttons;
  if (button >= records.size()) {
    // No such button: it was never pressed, and no other button's count is taken.
    out.x.bx = 0;
    out.x.cx = as_word(state_.x);
    out.x.dx = as_word(state_.y);
    return;
  }
  ButtonRecord& record = records[button];
  out.x.bx = record.count;
  out.x.cx = as_word(record.x);
  out.x.dx = as_word(record.y);
  record.count = 0;
}

void MouseDriver::service(const REGS& in, REGS& out) {
  // The request's words are read first, a word at a time (see copy_words): `in` and `out` may
  // be one record.
  const volatile WORDREGS& words = in.x;
  const struct { std::uint16_t ax, bx, cx, dx; } request{words.ax, words.bx, words.cx, words.dx};
  if (&in != &out) copy_words(in.x, out.x);
  if (!present_) return;
  switch (request.ax) {
    case 0:  // Reset: pointer hidden and centred, full ranges, records cleared; ax = -1 for
             // "mouse present", bx the number of buttons (we track three).
      reset();
      out.x.ax = 0xFFFF;
      out.x.bx = 3;
      break;
    case 1:  // Show pointer: the counter goes up, but never above 0.
      if (state_.show_counter < 0) ++state_.show_counter;
      break;
    case 2:  // Hide pointer: each hide needs one more show to undo it.
      if (state_.show_counter > std::numeric_limits<std::int16_t>::min()) --state_.show_counter;
      break;
    case 3:  // Position and buttons: bx the button state word, cx x, dx y.
      out.x.bx = state_.buttons;
      ++state_reads_;
      out.x.cx = as_word(state_.x);
      out.x.dx = as_word(state_.y);
      break;
    case 4:  // Move pointer to cx, dx, inside the ranges.
      state_.mouse_x = as_signed(request.cx);
      state_.mouse_y = as_signed(request.dx);
      follow_mouse();
      break;
    case 5:  // Press record of button bx: ax the button state word, bx the presses since the
             // last such request (taken by this one), cx, dx where the last press was.
      answer_record(state_.presses, request.bx, out);
      break;
    case 6:  // Release record of button bx: as service 5, for releases.
      answer_record(state_.releases, request.bx, out);
      break;
    case 7:  // Horizontal range cx..dx, ordered, and the pointer moved into it at once.
      state_.x_range = {std::min(as_signed(request.cx), as_signed(request.dx)),
                        std::max(as_signed(request.cx), as_signed(request.dx))};
      follow_mouse();
      break;
    case 8:  // Vertical range cx..dx, as service 7.
      state_.y_range = {std::min(as_signed(request.cx), as_signed(request.dx)),
                        std::max(as_signed(request.cx), as_signed(request.dx))};
      follow_mouse();
      break;
    default:  // Services we do not provide answer nothing: the reply is the request.
      break;
  }
}

}  // namespace pc
