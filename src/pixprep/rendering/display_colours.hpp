#pragma once
// The sixteen colours of the fixed display palette as RGB, and the nearest of them to any
// colour. Index i here is pixel value i in a bitmap pixnab draws and in a clip.
#include <array>
#include <cstdint>

#include "pixprep/image.hpp"

namespace pixprep {

// Entry 15 is the mode's default (white, 63) since the palette record sets only 15 entries.
const std::array<Rgb, 16>& display_colours();

// Colour distance: the "redmean" weighted RGB distance, squared and scaled by 256:
//   (512 + r) dR^2 + 1024 dG^2 + (767 - r) dB^2, with r the mean of the two reds.
// It weighs green most and shifts weight from blue to red as the colours get redder, which
// follows the eye far better than plain RGB distance at almost no cost.
std::uint32_t colour_distance(Rgb a, Rgb b);

// The index of the nearest display colour; ties go to the lower index.
std::uint8_t nearest_display_index(Rgb colour);

}  // namespace pixprep
