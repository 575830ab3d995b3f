// The outline's readout in the window's title, after the program's own title while an outline
// is dragged: the window system shows it beside the picture, and nothing is drawn on it.
#include "host/sdl/sdl_host.hpp"

namespace pc::sdl {

void Host::show_selection(const std::optional<SelectionReadout>& readout) {
  if (!window_) return;
  window_->set_title(readout ? title_ + " - " + readout->text : title_);
}

}  // namespace pc::sdl
