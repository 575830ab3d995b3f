// The web host's presentation: the frame resized on the processor exactly as the window host
// does it (whole multiples repeated, other axes resized by area), handed to the page, which
// draws the latest one at the next animation frame.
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

bool Host::present_if_changed(Machine& m) {
  if (!open_) return false;
  update_host_cursor(m);
  const bool shown = m.mouse.pointer_shown();
  const PixelSize canvas = canvas_size();
  const ScreenState state{m.video.generation(), shown, shown ? m.mouse.x() : 0, shown ? m.mouse.y() : 0, canvas};
  if (presented_ && *presented_ == state) return false;
  if (pc_web_frame_pending()) return true;
  render_frame(m, frame_, PointerOverlay::with_pointer);
  const PixelRect picture = picture_rect(canvas.width, canvas.height);
  const PixelSize resized = resampled_size(frame_.width, frame_.height, picture);
  resampler_.prepare({frame_.width, frame_.height}, resized);
  picture_.resize(static_cast<std::size_t>(resized.width) * resized.height);
  resampler_.resample(frame_, picture_.data(), static_cast<std::size_t>(resized.width));
  for (std::uint32_t& p : picture_) p = canvas_pixel(p);
  pc_web_present(picture_.data(), resized.width, resized.height, picture.x, picture.y, picture.width, picture.height);
  presented_ = state;
  return false;
}

}  // namespace pc::web
