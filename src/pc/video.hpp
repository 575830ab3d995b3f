#pragma once
// The display adapter as the programs see it: one byte of colour index per pixel (640 x 480 at
// most), the mode in force, the 16 palette registers holding 6-bit EGA colour values, and the
// 80 x 25 text screen. A palette change recolours what is already on the screen, as on the real
// hardware, because the index is what is stored.
#include <array>
#include <cstdint>
#include <span>

#include <vector>

#include "base/ega_colours.hpp"
#include "base/screen_sizes.hpp"
#include "pc/changed_rects.hpp"
#include "pc/text_screen.hpp"

namespace pc {

enum class VideoMode : std::uint8_t { text_80x25, graphics_640x350, graphics_640x480 };

inline constexpr int max_width = screen::width;
inline constexpr int max_height = screen::vga_height;

class VideoMemory {
 public:
  VideoMode mode() const { return mode_; }
  // Entering a mode clears its memory (graphics: all index 0; text: blanks).
  void set_mode(VideoMode mode);

  int width() const;   // of the current mode, in pixels (text mode: 640)
  int height() const;  // of the current mode, in pixels (text mode: 400)

  std::uint8_t pixel(int x, int y) const { return pixels_[y * max_width + x]; }
  void set_pixel(int x, int y, std::uint8_t index) {
    pixels_[y * max_width + x] = index & 0x0F;
    changed_.add({x, y, 1, 1});
  }
  // Row-major rows of max_width bytes; callers that write through it must call touch() with
  // what they wrote.
  std::span<std::uint8_t> pixels() { return pixels_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  void clear_pixels();

  std::uint8_t palette_register(int i) const { return palette_[i]; }
  // A new colour in a register recolours every pixel holding its index.
  void set_palette_register(int i, std::uint8_t ega_value);

  TextScreen& text() { return text_; }
  const TextScreen& text() const { return text_; }

  // Whether anything of the current mode's screen changed since the last take_changed_rects()
  // (asks, takes nothing).
  bool changed() const { return mode_ == VideoMode::text_80x25 ? !text_.unchanged() : !changed_.empty(); }
  // Pixels written through pixels(): these, or (with no rectangle) any of them.
  void touch(const PixelRect& written) { changed_.add(written); }
  void touch() { changed_.add_everything(); }
  // A row written through pixels() from (x, y), which held `before` until then: only the runs
  // that now differ count as changed. A block put back over what the screen mostly still shows
  // (a rubber band's erase) then changes only where it really did, not its whole inside.
  void touch_row_changes(int x, int y, std::span<const std::uint8_t> before);

  // The rectangles of the current mode's screen (in its pixels, as render_frame draws them)
  // that changed since the last call: what a host must convert and send again.
  std::vector<PixelRect> take_changed_rects();

 private:
  VideoMode mode_ = VideoMode::text_80x25;
  std::array<std::uint8_t, max_width * max_height> pixels_{};
  std::array<std::uint8_t, 16> palette_ = ega::default_palette;
  TextScreen text_;
  ChangedRects changed_;  // of the graphics screen; the text screen keeps its own
};

}  // namespace pc
