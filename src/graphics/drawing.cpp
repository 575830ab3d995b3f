// Viewport, colour, palette, and the drawing operations: whole screen, pixels, rectangles.
// Coordinates are relative to the viewport's origin; while clipping is on nothing is drawn
// outside the viewport, and nothing is ever drawn outside the screen.
#include <algorithm>

#include "graphics/graphics.hpp"
#include "graphics/library_state.hpp"
#include "pc/machine.hpp"

namespace {

using graphics_library::library;

// The rectangle, in screen coordinates, that drawing may reach now.
struct DrawArea {
  // All four edges are inclusive, so a whole 640 x 480 screen is 0, 0, 639, 479.
  int left, top, right, bottom;
};

// Starts from the whole screen and narrows it to the viewport when clipping is on. Drawing calls
// ask for it afresh, so a new viewport counts from the next call.
DrawArea draw_area() {
  const auto& lib = library();
  DrawArea area{0, 0, lib.max_x, lib.max_y};
  if (lib.viewport.clip) {
    area.left = std::max<int>(area.left, lib.viewport.left);
    area.top = std::max<int>(area.top, lib.viewport.top);
    area.right = std::min<int>(area.right, lib.viewport.right);
    area.bottom = std::min<int>(area.bottom, lib.viewport.bottom);
  }
  return area;
}

// A horizontal run of pixels from x0 to x1 (x0 <= x1) in screen coordinates.
void draw_row(const DrawArea& area, int x0, int x1, int y, std::uint8_t color) {
  if (y < area.top || y > area.bottom) return;
  x0 = std::max(x0, area.left);
  x1 = std::min(x1, area.right);
  // A run wholly beside the area crosses over when clamped: 10 to 50 against an area of 100 to 200
  // becomes 100 to 50. Going on would hand touch a negative width.
  if (x0 > x1) return;
  pc::VideoMemory& video = pc::machine().video;
  // Rows lie pc::max_width apart in memory, whatever the mode's own width; the + 1 is there
  // because both ends are drawn.
  std::fill_n(video.pixels().begin() + y * pc::max_width + x0, x1 - x0 + 1, color);
  video.touch({x0, y, x1 - x0 + 1, 1});
}

// The upright counterpart of draw_row; it needs y0 <= y1 on entry, since crossed ends are taken as
// nothing to draw.
void draw_column(const DrawArea& area, int x, int y0, int y1, std::uint8_t color) {
  if (x < area.left || x > area.right) return;
  y0 = std::max(y0, area.top);
  y1 = std::min(y1, area.bottom);
  if (y0 > y1) return;
  pc::VideoMemory& video = pc::machine().video;
  const auto pixels = video.pixels();
  for (int y = y0; y <= y1; ++y) pixels[y * pc::max_width + x] = color;
  video.touch({x, y0, 1, y1 - y0 + 1});
}

}  // namespace

// The edges are screen coordinates, not relative to the previous viewport. A bad rectangle changes
// nothing but the last error; a viewport one pixel wide or high is accepted.
void setviewport(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom, std::int16_t clip) {
  auto& lib = library();
  if (left < 0 || top < 0 || right > lib.max_x || bottom > lib.max_y || left > right || top > bottom) {
    lib.last_error = graphics_generic_error;
    return;
  }
  lib.viewport = {left, top, right, bottom, clip != 0};
}

void setcolor(std::int16_t color) { library().color = color; }

void cleardevice() {
  graphics_library::require_graphics_screen();
  pc::machine().video.clear_pixels();
}

void putpixel(std::int16_t x, std::int16_t y, std::int16_t color) {
  graphics_library::require_graphics_screen();
  const auto& lib = library();
  const DrawArea area = draw_area();
  // The sum is an int, so it can't wrap at 16 bits: 639 + 32767 gives 33406, which the area test
  // then rejects.
  const int sx = lib.viewport.left + x;
  const int sy = lib.viewport.top + y;
  if (sx < area.left || sx > area.right || sy < area.top || sy > area.bottom) return;
  pc::machine().video.set_pixel(sx, sy, static_cast<std::uint8_t>(color & 0x0F));
}

void rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
  graphics_library::require_graphics_screen();
  const auto& lib = library();
  const DrawArea area = draw_area();
  // The corners may come in either order, but draw_row and draw_column need ordered ends: with the
  // viewport at 100, left 50 and right 10 give 110 to 150.
  const int x0 = lib.viewport.left + std::min(left, right);
  const int x1 = lib.viewport.left + std::max(left, right);
  const int y0 = lib.viewport.top + std::min(top, bottom);
  const int y1 = lib.viewport.top + std::max(top, bottom);
  const auto color = static_cast<std::uint8_t>(lib.color & 0x0F);
  // The sides are clipped one by one, so a side outside the area is missing, not moved to its
  // border.
  draw_row(area, x0, x1, y0, color);
  draw_row(area, x0, x1, y1, color);
  draw_column(area, x0, y0, y1, color);
  draw_column(area, x1, y0, y1, color);
}

void setallpalette(const palettetype* palette) {
  auto& lib = library();
  if (!lib.started || !lib.in_graphics || palette == nullptr) return;
  // The cap keeps the loop inside the 16 entries; a size of 15 leaves entry 15 as it was.
  const int count = std::min<int>(palette->size, 16);
  for (int i = 0; i < count; ++i)
    if (palette->colors[i] >= 0) lib.palette[i] = static_cast<std::uint8_t>(palette->colors[i] & 0x3F);
  pc::VideoMemory& video = pc::machine().video;
  // All 16 registers are set from the library's copy, so skipped entries keep their earlier
  // colours.
  for (int i = 0; i < 16; ++i) video.set_palette_register(i, lib.palette[i]);
}
