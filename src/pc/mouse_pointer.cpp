#include <array>

#include "pc/frame.hpp"

namespace pc {

namespace {
// An arrow of 11 x 16 pixels, hot spot at its tip: 'X' outline (black), '.' body (white).
constexpr std::array<const char*, 16> arrow = {
    "X          ", "XX         ", "X.X        ", "X..X       ", "X...X      ", "X....X     ",
    "X.....X    ", "X......X   ", "X.......X  ", "X........X ", "X.....XXXXX", "X..X..X    ",
    "X.X X..X   ", "XX  X..X   ", "     X..X  ", "     XXX   ",
};
}  // namespace

void draw_mouse_pointer(Frame& frame, int x, int y) {
  for (int row = 0; row < static_cast<int>(arrow.size()); ++row) {
    const int py = y + row;
    if (py < 0 || py >= frame.height) continue;
    for (int col = 0; arrow[row][col] != '\0'; ++col) {
      const int px = x + col;
      if (px < 0 || px >= frame.width) continue;
      const char c = arrow[row][col];
      if (c == 'X') frame.pixels[static_cast<std::size_t>(py) * frame.width + px] = 0x000000;
      if (c == '.') frame.pixels[static_cast<std::size_t>(py) * frame.width + px] = 0xFFFFFF;
    }
  }
}

}  // namespace pc
