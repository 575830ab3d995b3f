#pragma once
// The light a colour is shown with: its own where the display colours can mix it; otherwise
// the nearest they can, by CIEDE2000, found along lines towards the greys (a pure red, an
// orange); and a faint tint as the grey it nearly is.
#include "pixprep/image.hpp"
#include "pixprep/rendering/opponent_light.hpp"

namespace pixprep {

OpponentLight mixable_light(Rgb colour);

}  // namespace pixprep
