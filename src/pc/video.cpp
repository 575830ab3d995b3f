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

namespace {
// Unchanged pixels between two changed runs of a row, fewer than this, are counted as changed:
// a few longer rectangles cost less to convert and send than many short ones.
constexpr std::size_t unchanged_gap = 16;
// Compared this many at a time where the rows agree (most of a band's erase).
constexpr std::size_t chunk = 16;
}  // namespace

void VideoMemory::touch_row_changes(int x, int y, std::span<const std::uint8_t> before) {
  ++generation_;
  const std::uint8_t* now = pixels_.data() + static_cast<std::size_t>(y) * max_width + x;
  const std::size_t width = before.size();
  std::size_t i = 0;
  while (i < width) {
    while (i + chunk <= width && std::equal(now + i, now + i + chunk, before.data() + i)) i += chunk;
    while (i < width && now[i] == before[i]) ++i;
    if (i == width) return;
    // A changed run: from i to the last difference before a long enough unchanged stretch.
    std::size_t end = i + 1, unchanged = 0;
    for (std::size_t j = i + 1; j < width && unchanged < unchanged_gap; ++j) {
      if (now[j] != before[j]) {
        end = j + 1;
        unchanged = 0;
      } else {
        ++unchanged;
      }
    }
    changed_.add({x + static_cast<int>(i), y, static_cast<int>(end - i), 1});
    i = end;
  }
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
