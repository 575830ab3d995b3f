// The web host's presentation: the frame resized on the processor exactly as the window host
// does it (whole multiples repeated, other axes resized by area), handed to the page, which
// draws the latest one at the next animation frame.
#include <algorithm>
#include <utility>

#include "pc/host/web_browser.hpp"
#include "pc/host/web_host.hpp"
#include "pc/machine.hpp"

namespace pc::web {

namespace {

// 0x00RRGGBB to the byte order of the canvas's pixels (R, G, B, A in memory).
std::uint32_t canvas_pixel(std::uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

PixelSize canvas_size() {
  PixelSize size;
  pc_web_canvas_size(&size.width, &size.height);
  return size;
}

}  // namespace

void Host::open_window() {
  if (open_) return;
  pc_web_open_canvas(title_.c_str());
  open_ = true;
  presented_.reset();
  pointer_inside_picture_ = false;
  cursor_hidden_ = false;
  pointer_place_.reset();
  close_requested_ = false;
}

void Host::close_window() {
  if (!open_) return;
  pc_web_close_canvas();
  open_ = false;
}

void Host::update_host_cursor(const Machine& m) {
  // One pointer only: the page's own is hidden where the driver's is drawn.
  const bool hidden = pointer_inside_picture_ && m.mouse.pointer_shown();
  if (open_ && hidden != cursor_hidden_) {
    pc_web_set_cursor_hidden(hidden ? 1 : 0);
    cursor_hidden_ = hidden;
  }
}

// The part of the resized picture that differs from the one presented last: the frame's
// changed pixels, found by comparing it with the last frame, widened to every output pixel
// that takes colour from them. Empty when nothing changed.
PixelRect Host::changed_area() const {
  int top = frame_.height, bottom = -1, left = frame_.width, right = -1;
  for (int y = 0; y < frame_.height; ++y) {
    const std::uint32_t* now = frame_.pixels.data() + static_cast<std::size_t>(y) * frame_.width;
    const std::uint32_t* before = last_frame_.pixels.data() + static_cast<std::size_t>(y) * frame_.width;
    int x0 = 0;
    while (x0 < frame_.width && now[x0] == before[x0]) ++x0;
    if (x0 == frame_.width) continue;
    int x1 = frame_.width - 1;
    while (now[x1] == before[x1]) --x1;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, x0);
    right = std::max(right, x1);
  }
  if (bottom < 0) return {};
  // The output pixels whose spans of source pixels meet [first, last].
  const auto covering = [](const std::vector<AxisSpan>& spans, int first, int last) {
    int begin = 0;
    while (spans[static_cast<std::size_t>(begin)].first + spans[static_cast<std::size_t>(begin)].count <= first) ++begin;
    int end = begin;
    while (end < static_cast<int>(spans.size()) && spans[static_cast<std::size_t>(end)].first <= last) ++end;
    return std::pair{begin, end};
  };
  const auto [x0, x1] = covering(resampler_.columns(), left, right);
  const auto [y0, y1] = covering(resampler_.rows(), top, bottom);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Host::present_if_changed(Machine& m) {
  if (!open_) return false;
  update_host_cursor(m);
  const bool shown = m.mouse.pointer_shown();
  const PixelSize canvas = canvas_size();
  const ScreenState state{m.video.generation(), shown, shown ? m.mouse.x() : 0, shown ? m.mouse.y() : 0, canvas};
  if (presented_ && *presented_ == state) return false;
  if (pc_web_frame_pending()) return true;
  std::swap(frame_, last_frame_);
  render_frame(m, frame_, PointerOverlay::with_pointer);
  const PixelRect picture = picture_rect(canvas.width, canvas.height);
  const PixelSize resized = resampled_size(frame_.width, frame_.height, picture);
  // The page keeps the picture it was given; after a change of size or of what it was given,
  // it is given all of it again, otherwise only what changed.
  const bool whole = !presented_ || presented_->canvas != canvas || last_frame_.width != frame_.width ||
                     last_frame_.height != frame_.height || resampler_.output_size() != resized;
  resampler_.prepare({frame_.width, frame_.height}, resized);
  const PixelRect area = whole ? PixelRect{0, 0, resized.width, resized.height} : changed_area();
  presented_ = state;
  if (area.width == 0) return false;
  picture_.resize(static_cast<std::size_t>(resized.width) * resized.height);
  resampler_.resample_rows(frame_, picture_.data(), static_cast<std::size_t>(resized.width), area.y,
                          area.y + area.height);
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::uint32_t* row = picture_.data() + static_cast<std::size_t>(y) * resized.width;
    for (int x = area.x; x < area.x + area.width; ++x) row[x] = canvas_pixel(row[x]);
  }
  pc_web_present(picture_.data(), resized.width, resized.height, area.x, area.y, area.width, area.height, picture.x,
                 picture.y, picture.width, picture.height);
  return false;
}

}  // namespace pc::web
