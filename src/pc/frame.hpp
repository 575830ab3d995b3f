#pragma once
// What the monitor shows: the current mode's screen as colour indexes through the font (text)
// or as they are (graphics), with the mouse pointer drawn over it when it is shown, and the
// colours the indexes stand for (the palette registers, the pointer's own two). Hosts resize it
// to RGB as they present it; tests compare it as RGB.
#include <array>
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

// The same frame as indexes into its own colours: the 16 of the screen, then the pointer's.
// A quarter of the memory of RGB, and what the hosts keep.
struct IndexedFrame {
  static constexpr std::uint8_t pointer_outline = 16;
  static constexpr std::uint8_t pointer_body = 17;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indexes;  // row-major
  using Colours = std::array<std::uint32_t, 18>;
  Colours colours{};  // 0x00RRGGBB of each index

  std::uint32_t at(int x, int y) const { return colours[indexes[static_cast<std::size_t>(y) * width + x]]; }
};

enum class PointerOverlay : bool { without_pointer, with_pointer };

void render_frame(const Machine& m, IndexedFrame& out, PointerOverlay overlay);
void render_frame(const Machine& m, Frame& out, PointerOverlay overlay);
// An indexed frame's colours, pixel by pixel.
void expand_frame(const IndexedFrame& indexed, Frame& out);

// The driver's arrow, drawn with its hot spot at (x, y) in frame pixels, and the rectangle it
// covers there (unclipped).
void draw_mouse_pointer(IndexedFrame& frame, int x, int y);
PixelRect mouse_pointer_box(int x, int y);

// Keeps one frame up to date with the machine's screen and pointer, converting only what
// changed: the rectangles video memory and the text screen record as written, and the
// pointer's old and new places. Any host uses it the same way: update(), then send the
// rectangles it gives (none: nothing to present).
class FrameTracker {
 public:
  // Brings the frame up to date and gives the rectangles of it that changed since the last
  // call (on the graphics screen, written areas shrunk to the pixels that now differ); the
  // whole frame the first time, after a mode change, and after redraw_all().
  const std::vector<PixelRect>& update(Machine& m);
  // Whether update() would give anything now (asks, takes nothing).
  bool changed(const Machine& m) const;
  const IndexedFrame& frame() const { return frame_; }
  // The next update gives the whole frame (a new window, a window whose content was lost).
  void redraw_all() { whole_frame_due_ = true; }

 private:
  IndexedFrame frame_;
  std::vector<PixelRect> changed_;
  std::optional<PixelRect> pointer_drawn_;
  bool whole_frame_due_ = true;
};

}  // namespace pc
