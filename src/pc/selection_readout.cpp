/*
 * Forwards every readout to the host unfiltered, an empty one included.
 */
#include "pc/selection_readout.hpp"

#include "host/core/host.hpp"
#include "pc/machine.hpp"

namespace pc {

void report_selection(const std::optional<SelectionReadout>& readout) {
  if (machine_installed()) machine().host().show_selection(readout);
}

}  // namespace pc
