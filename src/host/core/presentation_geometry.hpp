#pragma once
// Where the emulated screen goes in a window of any size, and where a point of the window is on
// the emulated screen. The monitors of the time showed every mode on the same 4:3 tube, so
// 640 x 350 and the 640 x 400 text screen are stretched to 4:3 as 640 x 480 is; the picture is
// the largest 4:3 rectangle in the window, centred, with black bars around it.
#include "pc/pixel_rect.hpp"

namespace pc {

// The picture's place in an output of the given size (letterboxed or pillarboxed).
PixelRect picture_rect(int output_width, int output_height);

// Crisp pixels at any size: on each axis where the picture is a whole multiple of the frame,
// the renderer repeats each pixel that many times (nearest-neighbour, exact); on any other axis
// the frame is resized to the picture's extent on the processor, by area (frame_resampler.hpp),
// so that only output pixels straddling two source pixels are blended. This gives the size of
// the resized frame the renderer is handed: 640 x 350 in a 1280 x 960 picture is 640 x 960.
PixelSize resampled_size(int frame_width, int frame_height, const PixelRect& picture);

// The window's default client area: the 640 x 480 screen at twice its size, or, where that
// does not fit the usable part of the display, the largest 4:3 size that does.
PixelSize default_window_size(int usable_width, int usable_height);

struct ScreenPoint {
  int x = 0, y = 0;
  bool inside = false;  // over the picture rather than the bars around it
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A window point (its pixel's top-left corner; the pixel's centre is what counts) to the pixel
// of a screen_width x screen_height screen shown in `picture`. Points over the bars, or
// outside the window while a button is held, go to the nearest edge pixel.
ScreenPoint window_to_screen(const PixelRect& picture, int screen_width, int screen_height, int window_x, int window_y);

}  // namespace pc
