#include "host/core/presentation_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "pc/video.hpp"

namespace pc {

namespace {
constexpr int default_scale = 2;
// The largest mode's screen, which the default window shows at twice its size.
constexpr int screen_width = max_width;
constexpr int screen_height = max_height;

// The frame's extent where the picture's is a whole multiple of it, else the picture's.
int resampled_extent(int frame, int picture) { return picture >= frame && picture % frame == 0 ? frame : picture; }
}  // namespace

PixelRect picture_rect(int output_width, int output_height) {
  if (output_width <= 0 || output_height <= 0) return {};
  PixelRect r;
  if (static_cast<long long>(output_width) * 3 >= static_cast<long long>(output_height) * 4) {
    r.height = output_height;
    r.width = static_cast<int>((static_cast<long long>(output_height) * 4 + 1) / 3);
  } else {
    r.width = output_width;
    r.height = static_cast<int>((static_cast<long long>(output_width) * 3 + 2) / 4);
  }
  r.width = std::min(r.width, output_width);
  r.height = std::min(r.height, output_height);
  r.x = (output_width - r.width) / 2;
  r.y = (output_height - r.height) / 2;
  return r;
}

PixelSize resampled_size(int frame_width, int frame_height, const PixelRect& picture) {
  if (frame_width <= 0 || frame_height <= 0 || picture.width <= 0 || picture.height <= 0) return {};
  return {resampled_extent(frame_width, picture.width), resampled_extent(frame_height, picture.height)};
}

PixelSize default_window_size(int usable_width, int usable_height) {
  const PixelSize preferred{screen_width * default_scale, screen_height * default_scale};
  if (usable_width <= 0 || usable_height <= 0) return preferred;
  if (preferred.width <= usable_width && preferred.height <= usable_height) return preferred;
  const PixelRect fit = picture_rect(usable_width, usable_height);
  return {std::max(fit.width, screen_width / 2), std::max(fit.height, screen_height / 2)};
}

ScreenPoint window_to_screen(const PixelRect& picture, int screen_width, int screen_height, int window_x,
                             int window_y) {
  ScreenPoint p;
  if (picture.width <= 0 || picture.height <= 0 || screen_width <= 0 || screen_height <= 0) return p;
  p.inside = window_x >= picture.x && window_x < picture.x + picture.width && window_y >= picture.y &&
             window_y < picture.y + picture.height;
  auto map = [](int at, int start, int extent, int pixels) {
    const double scaled = (at - start + 0.5) * pixels / extent;
    return std::clamp(static_cast<int>(std::floor(scaled)), 0, pixels - 1);
  };
  p.x = map(window_x, picture.x, picture.width, screen_width);
  p.y = map(window_y, picture.y, picture.height, screen_height);
  return p;
}

}  // namespace pc
