#pragma once
// What the monitor shows: the current mode's screen turned into RGB through the palette
// registers (graphics) or the font (text), with the mouse pointer drawn over it when it is
// shown. Hosts present it; tests compare it.
#include <cstdint>
#include <vector>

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

// The driver's arrow, drawn with its hot spot at (x, y) in frame pixels.
void draw_mouse_pointer(Frame& frame, int x, int y);

}  // namespace pc
