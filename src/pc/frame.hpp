#pragma once
// What the monitor shows: the current mode's screen turned into RGB through the palette
// registers (graphics) or the font (text), with the mouse pointer drawn over it when it is
// shown. Hosts present it; tests compare it.
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/pixel_rect.hpp"

namespace pc {

class Machine;

struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row-major

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

enum class PointerOverlay : bool { without_pointer, with_pointer };

void render_frame(const Machine& m, Frame& out, PointerOverlay overlay);

// The driver's arrow, drawn with its hot spot at (x, y) in frame pixels, and the rectangle it
// covers there (unclipped).
void draw_mouse_pointer(Frame& frame, int x, int y);
PixelRect mouse_pointer_box(int x, int y);

// Keeps one frame up to date with the machine's screen and pointer, converting only what
// changed: the rectangles video memory and the text screen record as written, and the
// pointer's old and new places. Any host uses it the same way: update(), then send the
// rectangles it gives (none: nothing to present).
class FrameTracker {
 public:
  // Brings the frame up to date and gives the rectangles of it that changed since the last
  // call; the whole frame the first time, after a mode change, and after redraw_all().
  const std::vector<PixelRect>& update(Machine& m);
  // Whether update() would give anything now (asks, takes nothing).
  bool changed(const Machine& m) const;
  const Frame& frame() const { return frame_; }
  // The next update gives the whole frame (a new window, a window whose content was lost).
  void redraw_all() { whole_frame_due_ = true; }

 private:
  Frame frame_;
  std::vector<PixelRect> changed_;
  std::optional<PixelRect> pointer_drawn_;
  bool whole_frame_due_ = true;
};

}  // namespace pc
