#pragma once
// Colours as the eye compares them. Two spaces, each for what it does best:
//   OKLab picks the single nearest colour: its hue lines are straight, so a dark saturated
//   colour lands on the display colour of its hue rather than on grey or black.
//   CIE Lab (D65) is where dithering measures its error, blurred as the eye blurs fine
//   patterns, each channel scaled to a unit range as image tools store it (L / 100,
//   a / 255, b / 255), the scale on which dithered pictures are usually compared.
// Both start from sRGB decoded to linear light.
#include <array>
#include <cstdint>

#include "pixprep/image.hpp"

namespace pixprep {

struct Lab {
  float l = 0;
  float a = 0;
  float b = 0;
};

// sRGB channel value to linear light, 0 to 1.
float linear_light(std::uint8_t channel);

Lab oklab(Rgb colour);
Lab cie_lab(Rgb colour);  // scaled as above: L / 100, a / 255, b / 255

// The nearest display colour by OKLab distance with the chroma differences counted twice:
//   dL^2 + 4 (da^2 + db^2).
// Plain OKLab distance still lets lightness outvote hue among sixteen colours this far apart
// (a dark orange goes grey); doubling chroma keeps the hue while greys stay grey. Ties go to
// the lower index; every display colour maps to itself.
std::uint8_t nearest_perceptual_index(Rgb colour);

// The display colours in CIE Lab, by index.
const std::array<Lab, 16>& display_colours_lab();

}  // namespace pixprep
