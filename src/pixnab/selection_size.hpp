#pragma once
// What a confirmed outline would give: the inside it captures, the length of that block, and
// whether it can be saved at all. One rule for the capture and for the readout told beside the
// screen while the outline is dragged, so that the two never disagree.
#include <cstdint>
#include <string>

#include "pc/selection_readout.hpp"
#include "pixnab/rubber_band.hpp"

namespace pixnab {

struct SelectionSize {
  enum class Fate : std::uint8_t { saved, no_inside, too_large };
  Fate fate;
  std::uint32_t width;  // of the inside, inset one pixel from the outline (0 with no inside)
  std::uint32_t height;
  std::uint32_t length;  // the imagesize count the inside needs (0 with no inside)
};

// The corners in any order.
SelectionSize selection_size(const Corners& corners);

// Why a selection that is not saved is refused, as the notice shows it.
std::string refusal_text(const SelectionSize& size);

// The line told beside the screen: for a clip that fits, the size of the file it makes (what
// the summary then shows); for one too large, the bytes it needs (what the refusal shows).
pc::SelectionReadout selection_readout(const SelectionSize& size);

}  // namespace pixnab
