#include "pc/frame.hpp"

#include <array>
#include <optional>

#include "pc/machine.hpp"
#include "pc/text_font.hpp"

namespace pc {

namespace {

using ega::ega_to_rgb;
using ega::pack;

// The text screen's 16 attribute colours go through the default palette registers.
constexpr const std::array<std::uint8_t, 16>& text_colours = ega::default_palette;

void render_graphics(const VideoMemory& video, Frame& out, const PixelRect& area) {
  std::array<std::uint32_t, 16> lut;
  for (int i = 0; i < 16; ++i) lut[i] = pack(ega_to_rgb(video.palette_register(i)));
  const auto pixels = video.pixels();
  for (int y = area.y; y < area.bottom(); ++y) {
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * max_width;
    std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * out.width;
    for (int x = area.x; x < area.right(); ++x) dst[x] = lut[src[x] & 0x0F];
  }
}

// Whole cells: `area` is widened to the cells it touches.
void render_text(const TextScreen& text, Frame& out, const PixelRect& area) {
  const int first_row = area.y / TextScreen::cell_height;
  const int end_row = (area.bottom() + TextScreen::cell_height - 1) / TextScreen::cell_height;
  const int first_column = area.x / TextScreen::cell_width;
  const int end_column = (area.right() + TextScreen::cell_width - 1) / TextScreen::cell_width;
  for (int row = first_row; row < end_row; ++row) {
    for (int column = first_column; column < end_column; ++column) {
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
  if (text.cursor_column() < first_column || text.cursor_column() >= end_column || text.cursor_row() < first_row ||
      text.cursor_row() >= end_row)
    return;
  const int cx = text.cursor_column() * TextScreen::cell_width;
  const int cy = text.cursor_row() * TextScreen::cell_height;
  const std::uint32_t fg = pack(ega_to_rgb(text_colours[7]));
  for (int gy = 13; gy < 15; ++gy)
    for (int gx = 0; gx < TextScreen::cell_width; ++gx)
      out.pixels[static_cast<std::size_t>(cy + gy) * out.width + cx + gx] = fg;
}

void render_area(const VideoMemory& video, Frame& out, const PixelRect& area) {
  if (video.mode() == VideoMode::text_80x25) {
    render_text(video.text(), out, area);
  } else {
    render_graphics(video, out, area);
  }
}

// Where the pointer is drawn now, if it is.
std::optional<PixelRect> pointer_box(const Machine& m) {
  if (m.video.mode() == VideoMode::text_80x25 || !m.mouse.pointer_shown()) return std::nullopt;
  return mouse_pointer_box(m.mouse.x(), m.mouse.y());
}

}  // namespace

void render_frame(const Machine& m, Frame& out, PointerOverlay overlay) {
  const VideoMemory& video = m.video;
  out.width = video.width();
  out.height = video.height();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  render_area(video, out, {0, 0, out.width, out.height});
  if (overlay == PointerOverlay::with_pointer && pointer_box(m)) draw_mouse_pointer(out, m.mouse.x(), m.mouse.y());
}

bool FrameTracker::changed(const Machine& m) const {
  return whole_frame_due_ || frame_.width != m.video.width() || frame_.height != m.video.height() ||
         m.video.changed() || pointer_box(m) != pointer_drawn_;
}

const std::vector<PixelRect>& FrameTracker::update(Machine& m) {
  changed_ = m.video.take_changed_rects();
  const PixelSize size{m.video.width(), m.video.height()};
  const PixelRect screen{0, 0, size.width, size.height};
  if (whole_frame_due_ || frame_.width != size.width || frame_.height != size.height) {
    whole_frame_due_ = false;
    render_frame(m, frame_, PointerOverlay::with_pointer);
    pointer_drawn_ = pointer_box(m);
    changed_.assign(1, screen);
    return changed_;
  }
  const std::optional<PixelRect> pointer = pointer_box(m);
  if (pointer != pointer_drawn_) {
    // The picture comes back where the pointer was, and the pointer goes where it is now.
    if (pointer_drawn_) changed_.push_back(intersection(*pointer_drawn_, screen));
    if (pointer) changed_.push_back(intersection(*pointer, screen));
  }
  bool pointer_covered = false;
  for (const PixelRect& r : changed_) {
    if (r.empty()) continue;
    render_area(m.video, frame_, r);
    if (pointer && !intersection(r, *pointer).empty()) pointer_covered = true;
  }
  if (pointer_covered) draw_mouse_pointer(frame_, m.mouse.x(), m.mouse.y());
  pointer_drawn_ = pointer;
  std::erase_if(changed_, [](const PixelRect& r) { return r.empty(); });
  return changed_;
}

}  // namespace pc
