#include "pc/frame.hpp"

#include <array>

#include "pc/machine.hpp"
#include "pc/text_font.hpp"

namespace pc {

namespace {

using ega::ega_to_rgb;
using ega::pack;

// The text screen's 16 attribute colours go through the default palette registers.
constexpr const std::array<std::uint8_t, 16>& text_colours = ega::default_palette;

void render_graphics(const VideoMemory& video, Frame& out) {
  std::array<std::uint32_t, 16> lut;
  for (int i = 0; i < 16; ++i) lut[i] = pack(ega_to_rgb(video.palette_register(i)));
  const auto pixels = video.pixels();
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * max_width;
    std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * out.width;
    for (int x = 0; x < out.width; ++x) dst[x] = lut[src[x] & 0x0F];
  }
}

void render_text(const TextScreen& text, Frame& out) {
  for (int row = 0; row < TextScreen::rows; ++row) {
    for (int column = 0; column < TextScreen::columns; ++column) {
      const TextCell& cell = text.cell(column, row);
      const std::uint32_t fg = pack(ega_to_rgb(text_colours[cell.attribute & 0x0F]));
      const std::uint32_t bg = pack(ega_to_rgb(text_colours[(cell.attribute >> 4) & 0x07]));
      const std::uint8_t* glyph = text_font_glyphs[cell.character];
      for (int gy = 0; gy < TextScreen::cell_height; ++gy) {
        std::uint32_t* dst = out.pixels.data() +
                             static_cast<std::size_t>(row * TextScreen::cell_height + gy) * out.width +
                             column * TextScreen::cell_width;
        for (int gx = 0; gx < TextScreen::cell_width; ++gx) dst[gx] = (glyph[gy] & (0x80 >> gx)) ? fg : bg;
      }
    }
  }
  // The BIOS cursor: an underline in the cell's two bottom scan lines.
  const int cx = text.cursor_column() * TextScreen::cell_width;
  const int cy = text.cursor_row() * TextScreen::cell_height;
  const std::uint32_t fg = pack(ega_to_rgb(text_colours[7]));
  for (int gy = 13; gy < 15; ++gy)
    for (int gx = 0; gx < TextScreen::cell_width; ++gx)
      out.pixels[static_cast<std::size_t>(cy + gy) * out.width + cx + gx] = fg;
}

}  // namespace

void render_frame(const Machine& m, Frame& out, PointerOverlay overlay) {
  const VideoMemory& video = m.video;
  out.width = video.width();
  out.height = video.height();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  if (video.mode() == VideoMode::text_80x25) {
    render_text(video.text(), out);
  } else {
    render_graphics(video, out);
    if (overlay == PointerOverlay::with_pointer && m.mouse.pointer_shown()) draw_mouse_pointer(out, m.mouse.x(), m.mouse.y());
  }
}

}  // namespace pc
