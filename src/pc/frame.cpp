#include "pc/frame.hpp"

#include <algorithm>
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

// The pointer's arrow: white with a dark outline, whatever the palette.
constexpr std::uint32_t pointer_outline_rgb = 0x000000;
constexpr std::uint32_t pointer_body_rgb = 0xFFFFFF;

// The colours the indexes stand for in the current mode: the palette registers in graphics,
// the default palette on the text screen (whose attributes are indexes into it too).
IndexedFrame::Colours colours_of(const VideoMemory& video) {
  IndexedFrame::Colours colours{};
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t value =
        video.mode() == VideoMode::text_80x25 ? text_colours[static_cast<std::size_t>(i)] : video.palette_register(i);
    colours[static_cast<std::size_t>(i)] = pack(ega_to_rgb(value));
  }
  colours[IndexedFrame::pointer_outline] = pointer_outline_rgb;
  colours[IndexedFrame::pointer_body] = pointer_body_rgb;
  return colours;
}

void render_graphics(const VideoMemory& video, IndexedFrame& out, const PixelRect& area) {
  const auto pixels = video.pixels();
  for (int y = area.y; y < area.bottom(); ++y) {
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * max_width;
    std::uint8_t* dst = out.indexes.data() + static_cast<std::size_t>(y) * out.width;
    for (int x = area.x; x < area.right(); ++x) dst[x] = src[x] & 0x0F;
  }
}

// How far ahead the frame's rows are asked for while an area is compared with them.
constexpr int prefetch_rows = 8;

// The same, giving the bounding box of the pixels whose index it changed (empty if none). An
// outline dragged from a fixed corner is erased and drawn again along the same two edges, which
// video memory counts as written though the frame already shows them: they need not be resized
// and sent again.
PixelRect render_graphics_changes(const VideoMemory& video, IndexedFrame& out, const PixelRect& area) {
  const auto pixels = video.pixels();
  int left = area.right(), right = area.x, top = area.bottom(), bottom = area.y;
  for (int y = area.y; y < area.bottom(); ++y) {
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * max_width;
    std::uint8_t* dst = out.indexes.data() + static_cast<std::size_t>(y) * out.width;
    // The frame's rows were last looked at a frame ago: an upright edge waits for each one
    // unless it is asked for ahead.
    if (y + prefetch_rows < area.bottom()) __builtin_prefetch(dst + prefetch_rows * out.width + area.x);
    int first = area.x;
    while (first < area.right() && dst[first] == (src[first] & 0x0F)) ++first;
    if (first == area.right()) continue;
    int last = area.right() - 1;
    while (dst[last] == (src[last] & 0x0F)) --last;
    for (int x = first; x <= last; ++x) dst[x] = src[x] & 0x0F;
    left = std::min(left, first);
    right = std::max(right, last + 1);
    top = std::min(top, y);
    bottom = y + 1;
  }
  return top < bottom ? PixelRect{left, top, right - left, bottom - top} : PixelRect{};
}

// Whole cells: `area` is widened to the cells it touches.
void render_text(const TextScreen& text, IndexedFrame& out, const PixelRect& area) {
  const int first_row = area.y / TextScreen::cell_height;
  const int end_row = (area.bottom() + TextScreen::cell_height - 1) / TextScreen::cell_height;
  const int first_column = area.x / TextScreen::cell_width;
  const int end_column = (area.right() + TextScreen::cell_width - 1) / TextScreen::cell_width;
  for (int row = first_row; row < end_row; ++row) {
    for (int column = first_column; column < end_column; ++column) {
      const TextCell& cell = text.cell(column, row);
      const auto fg = static_cast<std::uint8_t>(cell.attribute & 0x0F);
      const auto bg = static_cast<std::uint8_t>((cell.attribute >> 4) & 0x07);
      const std::uint8_t* glyph = text_font_glyphs[cell.character];
      for (int gy = 0; gy < TextScreen::cell_height; ++gy) {
        std::uint8_t* dst = out.indexes.data() +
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
  constexpr std::uint8_t cursor = 7;
  for (int gy = 13; gy < 15; ++gy)
    for (int gx = 0; gx < TextScreen::cell_width; ++gx)
      out.indexes[static_cast<std::size_t>(cy + gy) * out.width + cx + gx] = cursor;
}

void render_area(const VideoMemory& video, IndexedFrame& out, const PixelRect& area) {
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

void render_frame(const Machine& m, IndexedFrame& out, PointerOverlay overlay) {
  const VideoMemory& video = m.video;
  out.width = video.width();
  out.height = video.height();
  out.indexes.resize(static_cast<std::size_t>(out.width) * out.height);
  out.colours = colours_of(video);
  render_area(video, out, {0, 0, out.width, out.height});
  if (overlay == PointerOverlay::with_pointer && pointer_box(m)) draw_mouse_pointer(out, m.mouse.x(), m.mouse.y());
}

void expand_frame(const IndexedFrame& indexed, Frame& out) {
  out.width = indexed.width;
  out.height = indexed.height;
  out.pixels.resize(indexed.indexes.size());
  for (std::size_t i = 0; i < indexed.indexes.size(); ++i) out.pixels[i] = indexed.colours[indexed.indexes[i]];
}

void render_frame(const Machine& m, Frame& out, PointerOverlay overlay) {
  IndexedFrame indexed;
  render_frame(m, indexed, overlay);
  expand_frame(indexed, out);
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
  // Written areas shrink to what differs from the frame shown, while the indexes mean the same
  // colours (a new palette shows every pixel anew) and on the graphics screen (text is drawn
  // by whole cells). The pointer's places are taken whole: the pointer is drawn over them last.
  const IndexedFrame::Colours colours = colours_of(m.video);
  const bool trim = colours == frame_.colours && m.video.mode() != VideoMode::text_80x25;
  frame_.colours = colours;
  const std::size_t written = changed_.size();
  if (pointer != pointer_drawn_) {
    // The picture comes back where the pointer was, and the pointer goes where it is now.
    if (pointer_drawn_) changed_.push_back(intersection(*pointer_drawn_, screen));
    if (pointer) changed_.push_back(intersection(*pointer, screen));
  }
  bool pointer_covered = false;
  for (std::size_t i = 0; i < changed_.size(); ++i) {
    PixelRect& r = changed_[i];
    if (r.empty()) continue;
    // Rendering overwrites the pointer wherever the area meets it, changed or not.
    if (pointer && !intersection(r, *pointer).empty()) pointer_covered = true;
    if (trim && i < written)
      r = render_graphics_changes(m.video, frame_, r);
    else
      render_area(m.video, frame_, r);
  }
  if (pointer_covered) draw_mouse_pointer(frame_, m.mouse.x(), m.mouse.y());
  pointer_drawn_ = pointer;
  std::erase_if(changed_, [](const PixelRect& r) { return r.empty(); });
  return changed_;
}

}  // namespace pc
