// The web host's presentation: the frame resized on the processor exactly as the window host
// does it (whole multiples repeated, other axes resized by area), only where it changed,
// handed to the page, which draws it at the next animation frame.

#include "host/web/web_browser.hpp"
#include "host/web/web_host.hpp"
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
  buttons_.clear();
  taken_.reset();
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

bool Host::present_if_changed(Machine& m) {
  if (!open_) return false;
  update_host_cursor(m);
  const bool shown = m.mouse.pointer_shown();
  const PixelSize canvas = canvas_size();
  const ScreenState state{m.video.generation(), shown, shown ? m.mouse.x() : 0, shown ? m.mouse.y() : 0, canvas};
  if (presented_ && *presented_ == state) return false;
  if (pc_web_frame_pending()) return true;
  // The page keeps the picture it was given; after a change of canvas it is given all of it
  // again, otherwise only the parts the changed rectangles reach once resized.
  if (!presented_ || presented_->canvas != canvas) frame_.redraw_all();
  presented_ = state;
  const std::vector<PixelRect>& changed = frame_.update(m);
  const Frame& frame = frame_.frame();
  const PixelRect picture = picture_rect(canvas.width, canvas.height);
  if (changed.empty() || picture.empty() || frame.width <= 0 || frame.height <= 0) return false;
  const PixelSize resized = resampled_size(frame.width, frame.height, picture);
  const bool whole = resampler_.source_size() != PixelSize{frame.width, frame.height} ||
                     resampler_.output_size() != resized ||
                     (changed.size() == 1 && changed.front() == PixelRect{0, 0, frame.width, frame.height});
  resampler_.prepare({frame.width, frame.height}, resized);
  picture_.resize(static_cast<std::size_t>(resized.width) * resized.height);
  areas_.clear();
  const auto send = [&](const PixelRect& area) {
    const auto pitch = static_cast<std::size_t>(resized.width);
    std::uint32_t* first = picture_.data() + static_cast<std::size_t>(area.y) * pitch + area.x;
    resampler_.resample(frame, area, first, pitch);
    for (int y = 0; y < area.height; ++y)
      for (std::uint32_t* p = first + y * pitch; p < first + y * pitch + area.width; ++p) *p = canvas_pixel(*p);
    areas_.insert(areas_.end(), {area.x, area.y, area.width, area.height});
  };
  if (whole) {
    send({0, 0, resized.width, resized.height});
  } else {
    for (const PixelRect& r : changed) {
      const PixelRect area = resampler_.output_area_for(r);
      if (!area.empty()) send(area);
    }
  }
  if (areas_.empty()) return false;
  pc_web_present(picture_.data(), resized.width, resized.height, areas_.data(), static_cast<int>(areas_.size() / 4),
                 whole ? 1 : 0, picture.x, picture.y, picture.width, picture.height);
  return false;
}

}  // namespace pc::web
