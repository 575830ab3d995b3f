#pragma once
// The programs' icon: a 16-colour picture with a red selection outline over it, drawn on a
// 16 x 16 grid from a few rectangles. One description gives the SVG the desktop installs, the
// PNG sizes of the icon theme and the window's own icon, so they can never disagree.
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// The icon at `size` x `size` pixels, rows top first, 4 bytes a pixel (R, G, B, A, not
// premultiplied). Edges that fall inside a pixel are blended by the area they cover.
std::vector<std::uint8_t> app_icon_rgba(int size);

// The icon as a scalable SVG document.
std::string app_icon_svg();

}  // namespace pc
