// The outline's readout in the window's title, after the program's own title while an outline
// is dragged: the window system shows it beside the picture, and nothing is drawn on it. It
// changes at the readout's pace (readout_pace.hpp), the last value always shown.
#include "host/sdl/sdl_host.hpp"

namespace pc::sdl {

void Host::show_selection(const std::optional<SelectionReadout>& readout) {
  if (!window_) return;
  // The plain title, once no outline is dragged, goes at once: the outline's end is seen at once.
  const ReadoutPace::When when = readout ? ReadoutPace::When::paced : ReadoutPace::When::at_once;
  if (const auto title = title_pace_.tell(readout ? title_ + " - " + readout->text : title_, wall_ns(), when))
    window_->set_title(*title);
}

void Host::show_due_title() {
  if (!window_ || !title_pace_.due_ns()) return;
  if (const auto title = title_pace_.take_due(wall_ns())) window_->set_title(*title);
}

}  // namespace pc::sdl
