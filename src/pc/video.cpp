#include "pc/video.hpp"

#include <algorithm>

namespace pc {

void VideoMemory::set_mode(VideoMode mode) {
  mode_ = mode;
  clear_pixels();
  if (mode == VideoMode::text_80x25) text_.clear();
}

void VideoMemory::set_palette_register(int i, std::uint8_t ega_value) {
  const auto value = static_cast<std::uint8_t>(ega_value & 0x3F);
  ++generation_;
  if (palette_[i] == value) return;
  palette_[i] = value;
  changed_.add_everything();
}

std::vector<PixelRect> VideoMemory::take_changed_rects() {
  const PixelRect screen{0, 0, width(), height()};
  // What changed on the screen not shown is forgotten: entering its mode redraws it all.
  std::vector<PixelRect> graphics = changed_.take(screen);
  std::vector<PixelRect> text = text_.take_changed_rects();
  return mode_ == VideoMode::text_80x25 ? text : graphics;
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
  changed_.add_everything();
}

}  // namespace pc
