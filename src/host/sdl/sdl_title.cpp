// The outline's readout in the window's title, after the program's own title while an outline
// is dragged: the window system shows it beside the picture, and nothing is drawn on it. A new
// title goes out with the frame that shows the outline it tells of, or before the next wait at
// the latest: sent together, the two wake the window system once rather than twice a move.
#include "host/sdl/sdl_host.hpp"

namespace pc::sdl {

void Host::show_selection(const std::optional<SelectionReadout>& readout) {
  if (!window_) return;
  pending_title_ = readout ? title_ + " - " + readout->text : title_;
}

void Host::show_pending_title() {
  if (!pending_title_) return;
  if (window_) SDL_SetWindowTitle(window_->handle(), pending_title_->c_str());
  pending_title_.reset();
}

}  // namespace pc::sdl
