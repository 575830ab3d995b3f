#include "pc/video.hpp"

#include <algorithm>

namespace pc {

void VideoMemory::set_mode(VideoMode mode) {
  mode_ = mode;
  clear_pixels();
  if (mode == VideoMode::text_80x25) text_.clear();
}

int VideoMemory::width() const { return max_width; }

int VideoMemory::height() const {
  switch (mode_) {
    case VideoMode::text_80x25: return TextScreen::rows * TextScreen::cell_height;
    case VideoMode::graphics_640x350: return 350;
    case VideoMode::graphics_640x480: return 480;
  }
  return 0;
}

void VideoMemory::clear_pixels() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  ++generation_;
}

}  // namespace pc
