#pragma once
// Decodes a picture file of any common kind (PNG, JPEG, GIF, BMP of any depth, and whatever
// else stb_image reads) from its bytes. A palette BMP keeps its indexes and colour table.
#include <cstdint>
#include <span>
#include <variant>

#include "pixprep/image.hpp"

namespace pixprep {

using Picture = std::variant<IndexedImage, RgbImage>;

// Transparent pixels are laid over `background` (black by default, the colour of the screen
// behind a picture). Of an animated GIF the first frame is taken.
Expected<Picture> decode_picture(std::span<const std::uint8_t> file, Rgb background = Rgb{0, 0, 0});

}  // namespace pixprep
