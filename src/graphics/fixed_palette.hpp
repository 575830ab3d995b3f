#pragma once
// The display palette both programs set: black, red, green, brown, blue, magenta, cyan,
// dark grey, light grey, light red, light green, yellow, light blue, light magenta,
// light cyan, white. Its size is 15, so entry 15 keeps the mode's default (also 63).
#include "graphics/graphics.hpp"

inline constexpr palettetype fixed_display_palette = {15, {0, 4, 2, 20, 1, 5, 3, 56, 7, 60, 58, 62, 57, 61, 59, 63}};
