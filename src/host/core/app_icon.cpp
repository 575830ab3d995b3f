#include "host/core/app_icon.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/ega_colours.hpp"

namespace pc {

namespace {

constexpr int grid_units = 16;

// A filled rectangle of the grid, painted in order over those before it. The colours are the
// EGA's own, the sixteen the programs show, so the icon looks like them.
struct Shape {
  int x, y, width, height;
  std::uint32_t rgb;
};

// Colour `index` of the palette a mode starts with, as 0xRRGGBB.
constexpr std::uint32_t ega_colour(int index) { return ega::pack(ega::ega_to_rgb(ega::default_palette[index])); }

constexpr std::uint32_t black = ega_colour(0), blue = ega_colour(1), green = ega_colour(2), light_grey = ega_colour(7),
                        light_red = ega_colour(12), light_green = ega_colour(10), yellow = ega_colour(14);

constexpr Shape shapes[] = {
    {0, 1, 16, 14, light_grey},  // the screen's case
    {1, 2, 14, 12, black},
    {2, 3, 12, 6, blue},        // sky
    {11, 4, 2, 2, yellow},      // sun
    {2, 9, 12, 4, green},       // ground
    {3, 8, 6, 1, light_green},  // hill
    {4, 7, 4, 1, light_green},
    // The selection outline, as pixnab draws it while a region is dragged.
    {5, 5, 8, 1, light_red},
    {5, 11, 8, 1, light_red},
    {5, 5, 1, 7, light_red},
    {12, 5, 1, 7, light_red},
};

// How much of the unit interval [a0, a1) the interval [b0, b1) covers, as a length.
double overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

std::vector<std::uint8_t> app_icon_rgba(int size) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  const double units_per_pixel = static_cast<double>(grid_units) / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      // Premultiplied colour and coverage, painted shape by shape ("over").
      double r = 0, g = 0, b = 0, a = 0;
      const double x0 = px * units_per_pixel, x1 = x0 + units_per_pixel;
      const double y0 = py * units_per_pixel, y1 = y0 + units_per_pixel;
      for (const Shape& s : shapes) {
        const double cover = overlap(x0, x1, s.x, s.x + s.width) * overlap(y0, y1, s.y, s.y + s.height) /
                             (units_per_pixel * units_per_pixel);
        if (cover <= 0) continue;
        r = ((s.rgb >> 16) & 0xFF) * cover + r * (1 - cover);
        g = ((s.rgb >> 8) & 0xFF) * cover + g * (1 - cover);
        b = (s.rgb & 0xFF) * cover + b * (1 - cover);
        a = cover + a * (1 - cover);
      }
      std::uint8_t* out =
          &pixels[(static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)) * 4];
      if (a > 0) {
        out[0] = static_cast<std::uint8_t>(std::lround(r / a));
        out[1] = static_cast<std::uint8_t>(std::lround(g / a));
        out[2] = static_cast<std::uint8_t>(std::lround(b / a));
      }
      out[3] = static_cast<std::uint8_t>(std::lround(a * 255));
    }
  }
  return pixels;
}

std::string app_icon_svg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 16 16\" "
      "shape-rendering=\"crispEdges\">\n";
  for (const Shape& s : shapes) {
    char line[128];
    std::snprintf(line, sizeof line, "  <rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06X\"/>\n", s.x,
                  s.y, s.width, s.height, static_cast<unsigned>(s.rgb));
    svg += line;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace pc
