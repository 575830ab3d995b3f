#pragma once
// Pixels to image block and back, in the block layout of image_block.hpp: header words
// width - 1 and height - 1, then per row the plane rows of planes 3, 2, 1, 0, leftmost pixel
// in bit 7. pixprep has no screen: it packs its index arrays row by row with the graphics
// library's own plane-row code, so a clip it writes is byte for byte what getimage makes.
#include <cstdint>
#include <span>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

// The L bytes of a clip (the block and two trailing bytes, written as 0), or why the picture
// cannot be one block: empty, or a length over 65,535 bytes (the reason gives both).
Expected<std::vector<std::uint8_t>> pack_clip(const IndexedImage& display_picture);

// The display indexes a block holds. `clip` is a clip file's L bytes, as the reader checked
// them (the header's rows are all there).
IndexedImage unpack_clip(std::span<const std::uint8_t> clip);

}  // namespace pixprep
