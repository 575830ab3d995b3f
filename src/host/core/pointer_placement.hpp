#pragma once
// The host's pointer on the emulated screen: a point of the window (or canvas) mapped to the
// pixel of the current mode it is over, and the one-pointer rule for the host's own cursor.
#include <optional>

#include "pc/pixel_rect.hpp"

namespace pc {

class Machine;

class PointerPlacement {
 public:
  // The host pointer is at (window_x, window_y), with the screen shown in `picture`: the driver
  // follows it.
  void move_to(Machine& m, const PixelRect& picture, int window_x, int window_y);
  // The mode changed since the last move (another screen size): the same window point is
  // mapped again, so the driver's position stays the host's.
  void follow_mode_change(Machine& m, const PixelRect& picture);
  // The picture moved in the window (a new layout): the same window point is mapped again.
  void map_again(Machine& m, const PixelRect& picture);
  void left_window() { inside_picture_ = false; }
  // A new window: no place known yet, and its own cursor shown.
  void reset();

  // One pointer only: the host's own cursor is hidden over the picture while the driver's is
  // shown. The state the host must give its cursor, when it differs from the one it has.
  std::optional<bool> cursor_hidden_change(const Machine& m);

 private:
  struct Place {
    int window_x, window_y, screen_width, screen_height;
  };
  std::optional<Place> place_;
  bool inside_picture_ = false;
  bool cursor_hidden_ = false;
};

}  // namespace pc
