#include "host/core/pointer_placement.hpp"

#include "host/core/presentation_geometry.hpp"
#include "pc/machine.hpp"

namespace pc {

void PointerPlacement::move_to(Machine& m, const PixelRect& picture, int window_x, int window_y) {
  place_ = Place{window_x, window_y, m.video.width(), m.video.height()};
  const ScreenPoint p = window_to_screen(picture, m.video.width(), m.video.height(), window_x, window_y);
  inside_picture_ = p.inside;
  m.mouse.host_move_to(p.x, p.y);
}

void PointerPlacement::follow_mode_change(Machine& m, const PixelRect& picture) {
  if (place_ && (place_->screen_width != m.video.width() || place_->screen_height != m.video.height()))
    move_to(m, picture, place_->window_x, place_->window_y);
}

void PointerPlacement::map_again(Machine& m, const PixelRect& picture) {
  if (place_) move_to(m, picture, place_->window_x, place_->window_y);
}

void PointerPlacement::reset() {
  place_.reset();
  inside_picture_ = false;
  cursor_hidden_ = false;
}

std::optional<bool> PointerPlacement::cursor_hidden_change(const Machine& m) {
  const bool hidden = inside_picture_ && m.mouse.pointer_shown();
  if (hidden == cursor_hidden_) return std::nullopt;
  cursor_hidden_ = hidden;
  return hidden;
}

}  // namespace pc
