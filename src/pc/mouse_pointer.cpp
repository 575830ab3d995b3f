// The mouse driver's pointer: an arrow of our own, white with a one-pixel dark outline so it
// stays visible over any picture, its hot spot the tip at the top-left. It is drawn into a
// presented frame only, never into video memory.
#include <array>
#include <string_view>

#include "pc/frame.hpp"

namespace pc {

namespace {
// 12 x 18 pixels: 'X' outline (black), '.' body (white), ' ' transparent.
constexpr std::array<std::string_view, 18> arrow = {
    "X",        "XX",       "X.X",       "X..X",       "X...X",       "X....X",
    "X.....X",  "X......X", "X.......X", "X........X", "X.........X", "X......XXXXX",
    "X...X..X", "X..XX..X", "X.X  X..X", "XX   X..X",  "      X..X",  "      XXXX",
};
constexpr int arrow_width = 12;
}  // namespace

PixelRect mouse_pointer_box(int x, int y) { return {x, y, arrow_width, static_cast<int>(arrow.size())}; }

void draw_mouse_pointer(IndexedFrame& frame, int x, int y) {
  for (int row = 0; row < static_cast<int>(arrow.size()); ++row) {
    const int py = y + row;
    if (py < 0 || py >= frame.height) continue;
    const std::string_view line = arrow[static_cast<std::size_t>(row)];
    for (int column = 0; column < static_cast<int>(line.size()); ++column) {
      const int px = x + column;
      const char c = line[static_cast<std::size_t>(column)];
      if (px < 0 || px >= frame.width || c == ' ') continue;
      frame.indexes[static_cast<std::size_t>(py) * frame.width + px] =
          c == 'X' ? IndexedFrame::pointer_outline : IndexedFrame::pointer_body;
    }
  }
}

}  // namespace pc
