#pragma once
// Scaling a picture to fill the 640 x 350 screen as it will be seen. That screen is shown at
// 4:3, so each of its pixels is (4/3) / (640/350) = 35/48 as wide as tall: 48/35 = 1.371
// times taller than wide. A picture of square pixels, w x h, keeps its look at
//   s = min(640 / w, 480 / h),  width = round(w * s),  height = round(h * s * 35 / 48):
// fit it into 640 x 480 square pixels, then squeeze the rows by 35/48.
#include <cstdint>

#include "base/screen_sizes.hpp"
#include "pixprep/image.hpp"

namespace pixprep {

// The 640 x 350 screen pixnab draws on, and the height its width has at 4:3 in square pixels
// (that of the 640 x 480 screen): a screen pixel is square_height / screen_height as tall as
// it is wide.
inline constexpr std::uint32_t screen_width = screen::width;
inline constexpr std::uint32_t screen_height = screen::ega_height;
inline constexpr std::uint32_t square_height = screen::vga_height;

struct Size {
  std::uint32_t width;
  std::uint32_t height;
  friend bool operator==(const Size&, const Size&) = default;
};

// The largest size within 640 x 350 that shows a w x h picture undistorted (each side at
// least 1), up or down from its own size.
Size fit_to_screen(Size picture);

// The same, but never larger than the picture: with s capped at 1, a picture that already
// fits 640 x 480 keeps its width and has only its rows squeezed by 35/48.
Size shrink_to_screen(Size picture);

// Resamples by area: each new pixel is the average of the part of the picture it covers, so
// shrinking never drops detail at random, and enlarging repeats pixels with blended seams.
RgbImage resample(const RgbImage& image, Size size);

}  // namespace pixprep
