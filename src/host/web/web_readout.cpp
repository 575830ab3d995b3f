// The outline's readout beside the canvas, where the page shows it; nothing is drawn on the
// emulated screen.
#include "host/web/web_browser.hpp"
#include "host/web/web_host.hpp"

namespace pc::web {

void Host::show_selection(const std::optional<SelectionReadout>& readout) {
  if (!open_) return;
  pc_web_show_selection(readout ? readout->text.c_str() : nullptr, readout && readout->fits ? 1 : 0);
}

}  // namespace pc::web
