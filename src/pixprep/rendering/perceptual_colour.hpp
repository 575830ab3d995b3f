#pragma once
// Colours as the eye compares them. Two spaces, each for what it does best:
//   OKLab picks the single nearest colour: its hue lines are straight, so a dark saturated
//   colour lands on the display colour of its hue rather than on grey or black.
//   CIE Lab (D65) with CIEDE2000 says how far apart two colours look, for choosing the colour
//   a picture is given where the display colours cannot mix the one it asks for.
// Both start from sRGB decoded to linear light, the light the screen sends out.
#include <array>
#include <cstdint>

#include "pixprep/image.hpp"

namespace pixprep {

struct Lab {
  float l = 0;
  float a = 0;
  float b = 0;
};

// Linear-light red, green and blue, each 0 to 1: what averages when pixels are too small to see.
using LinearRgb = std::array<double, 3>;

// sRGB channel value to linear light, 0 to 1.
float linear_light(std::uint8_t channel);
LinearRgb linear_rgb(Rgb colour);

Lab oklab(Rgb colour);
Lab oklab(const LinearRgb& light);
// L* 0 to 100, a* and b* in their usual units.
Lab cie_lab(Rgb colour);
Lab cie_lab(const LinearRgb& light);

// The CIEDE2000 colour difference (kL = kC = kH = 1).
double ciede2000(Lab first, Lab second);

// The nearest display colour by OKLab distance with the chroma differences counted twice:
//   dL^2 + 4 (da^2 + db^2).
// Plain OKLab distance still lets lightness outvote hue among sixteen colours this far apart
// (a dark orange goes grey); doubling chroma keeps the hue while greys stay grey. Ties go to
// the lower index; every display colour maps to itself.
std::uint8_t nearest_perceptual_index(Rgb colour);

}  // namespace pixprep
