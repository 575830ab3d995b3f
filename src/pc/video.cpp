#include "pc/video.hpp"

#include <algorithm>
#include <cstring>

namespace pc {

void VideoMemory::set_mode(VideoMode mode) {
  mode_ = mode;
  clear_pixels();
  if (mode == VideoMode::text_80x25) text_.clear();
}

void VideoMemory::set_palette_register(int i, std::uint8_t ega_value) {
  const auto value = static_cast<std::uint8_t>(ega_value & 0x3F);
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
// Rows are compared a word at a time; only a changed run's two ends are found to the pixel.
constexpr std::size_t word = 8;
constexpr std::size_t block = 4 * word;

bool same_word(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t x, y;
  std::memcpy(&x, a, word);
  std::memcpy(&y, b, word);
  return x == y;
}

}  // namespace

void VideoMemory::touch_row_changes(int x, int y, std::span<const std::uint8_t> before) {
  const std::uint8_t* now = pixels_.data() + static_cast<std::size_t>(y) * max_width + x;
  const std::uint8_t* was = before.data();
  const std::size_t width = before.size();
  if (std::memcmp(now, was, width) == 0) return;
  // The run open now: from its first changed piece to the end of its last one.
  std::size_t start = 0, end = 0, unchanged = 0;
  bool open = false;
  auto close = [&] {
    while (now[start] == was[start]) ++start;
    while (now[end - 1] == was[end - 1]) --end;
    changed_.add({x + static_cast<int>(start), y, static_cast<int>(end - start), 1});
    open = false;
  };
  for (std::size_t i = 0; i < width;) {
    // Long unchanged stretches (the inside of a band's erase) go a block of words at a time.
    if (i + block <= width && std::memcmp(now + i, was + i, block) == 0) {
      if (open && (unchanged += block) >= unchanged_gap) close();
      i += block;
      continue;
    }
    const std::size_t step = i + word <= width ? word : 1;
    const bool same = step == word ? same_word(now + i, was + i) : now[i] == was[i];
    if (!same) {
      if (!open) start = i, open = true;
      end = i + step;
      unchanged = 0;
    } else if (open && (unchanged += step) >= unchanged_gap) {
      close();
    }
    i += step;
  }
  if (open) close();
}

static_assert(TextScreen::rows * TextScreen::cell_height == screen::text_height);

int VideoMemory::width() const { return max_width; }

int VideoMemory::height() const {
  switch (mode_) {
    case VideoMode::text_80x25: return screen::text_height;
    case VideoMode::graphics_640x350: return screen::ega_height;
    case VideoMode::graphics_640x480: return screen::vga_height;
  }
  return 0;
}

void VideoMemory::clear_pixels() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  changed_.add_everything();
}

}  // namespace pc
