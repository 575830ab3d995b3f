#pragma once
// The display adapter as the programs see it: one byte of colour index per pixel (640 x 480 at
// most), the mode in force, the 16 palette registers holding 6-bit EGA colour values, and the
// 80 x 25 text screen. A palette change recolours what is already on the screen, as on the real
// hardware, because the index is what is stored.
#include <array>
#include <cstdint>
#include <span>

#include "base/ega_colours.hpp"
#include "pc/text_screen.hpp"

namespace pc {

enum class VideoMode : std::uint8_t { text_80x25, graphics_640x350, graphics_640x480 };

inline constexpr int max_width = 640;
inline constexpr int max_height = 480;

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
    ++generation_;
  }
  // Row-major rows of max_width bytes; callers that write through it must call touch().
  std::span<std::uint8_t> pixels() { return pixels_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  void clear_pixels();

  std::uint8_t palette_register(int i) const { return palette_[i]; }
  void set_palette_register(int i, std::uint8_t ega_value) {
    palette_[i] = ega_value & 0x3F;
    ++generation_;
  }

  TextScreen& text() { return text_; }
  const TextScreen& text() const { return text_; }

  // Counts every change, so a host presents a frame only when something changed.
  std::uint64_t generation() const { return generation_ + text_.generation(); }
  void touch() { ++generation_; }

 private:
  VideoMode mode_ = VideoMode::text_80x25;
  std::array<std::uint8_t, max_width * max_height> pixels_{};
  std::array<std::uint8_t, 16> palette_ = ega::default_palette;
  TextScreen text_;
  std::uint64_t generation_ = 0;
};

}  // namespace pc
