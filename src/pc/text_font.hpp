#pragma once
// The 8 x 16 glyphs of the text screen, in the PC's character set order (code page 437);
// row 0 first, the leftmost pixel in bit 7. Embedded at build time from a console font.
#include <cstdint>

namespace pc {

extern const std::uint8_t text_font_glyphs[256][16];

}  // namespace pc
