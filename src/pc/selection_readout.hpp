#pragma once
// What a person beside the screen wants to know while an outline is dragged (its size, the
// clip's size in bytes, whether it fits one clip), told to the host, which shows it beside the
// picture: a window in its title, the page beside its canvas. It draws nothing on the emulated
// screen and costs no machine time: no program of the time could have seen it.
#include <optional>
#include <string>

namespace pc {

struct SelectionReadout {
  std::string text;  // one line, for instance "100 x 50 pixels, 2,610 bytes: fits in one clip"
  bool fits = true;  // whether confirming the outline now would save a clip
  friend bool operator==(const SelectionReadout&, const SelectionReadout&) = default;
};

// Hands the readout to the host of the running machine (none: no outline is being dragged).
// Without a machine it does nothing.
void report_selection(const std::optional<SelectionReadout>& readout);

}  // namespace pc
