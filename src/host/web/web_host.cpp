// The web host's presentation: the frame resized on the processor exactly as the window host
// does it (whole multiples repeated, other axes resized by area), only where it changed,
// handed to the page, which draws it at the next animation frame. It is resized in the canvas's
// byte order from the frame's colours turned once, not pixel by pixel after.

#include "host/web/web_host.hpp"
#include "host/web/web_browser.hpp"
#include "pc/machine.hpp"

#include <optional>

namespace pc::web {

namespace {

// 0x00RRGGBB to the byte order of the canvas's pixels (R, G, B, A in memory).
std::uint32_t canvas_pixel(std::uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

}  // namespace

void Host::open_window() {
  if (open_) return;
  pc_web_open_canvas(title_.c_str());
  open_ = true;
  pc_web_canvas_size(&canvas_.width, &canvas_.height);
  presented_canvas_.reset();
  pointer_.reset();
  close_requested_ = false;
  input_.clear();
  taken_.reset();
  quiet_since_input_ = false;
  // The time the canvas took to open is not owed to the program.
  next_look_ns_ = 0;
  catch_up_at_once_ = true;
}

void Host::close_window() {
  if (!open_) return;
  pc_web_close_canvas();
  open_ = false;
}

void Host::update_host_cursor(const Machine& m) {
  if (!open_) return;
  if (const std::optional<bool> hidden = pointer_.cursor_hidden_change(m)) pc_web_set_cursor_hidden(*hidden ? 1 : 0);
}

bool Host::present_if_changed(Machine& m) {
  if (!open_) return false;
  update_host_cursor(m);
  // The page keeps the picture it was given; after a change of canvas it is given all of it
  // again, otherwise only the parts the changed rectangles reach once resized.
  if (presented_canvas_ != canvas_) presentation_.redraw_all();
  if (!presentation_.changed(m)) return false;
  if (pc_web_frame_pending()) return true;
  presented_canvas_ = canvas_;
  const PixelRect shown = picture();
  const IndexedFrame& frame = presentation_.frame();
  const PixelSize resized = resampled_size(m.video.width(), m.video.height(), shown);
  picture_.resize(static_cast<std::size_t>(resized.width) * resized.height);
  areas_.clear();
  // The frame's colours are up to date once present() has brought the frame up to date.
  std::optional<IndexedFrame::Colours> colours;
  const auto drawn =
      presentation_.present(m, resized, Presentation::Output::kept, [&](const PixelRect& area, Presentation::Areas) {
        if (!colours) {
          colours = frame.colours;
          for (std::uint32_t& c : *colours) c = canvas_pixel(c);
        }
        const auto pitch = static_cast<std::size_t>(resized.width);
        std::uint32_t* first = picture_.data() + static_cast<std::size_t>(area.y) * pitch + area.x;
        presentation_.resampler().resample(frame, *colours, area, first, pitch);
        areas_.insert(areas_.end(), {area.x, area.y, area.width, area.height});
      });
  if (!drawn) return false;
  pc_web_present(picture_.data(), resized.width, resized.height, areas_.data(), static_cast<int>(areas_.size() / 4),
                 *drawn == Presentation::Areas::whole ? 1 : 0, shown.x, shown.y, shown.width, shown.height);
  return false;
}

}  // namespace pc::web
