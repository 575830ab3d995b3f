#pragma once
// Reads a palette BMP (1, 4 or 8 bits a pixel, uncompressed or run-length compressed as RLE8
// or RLE4, Windows information header of 40 bytes or more) as indexes and its own colour
// table, so that its pixels can be remapped through the table rather than guessed back from
// colours. Other bitmaps are not its business.
#include <cstdint>
#include <optional>
#include <span>

#include "pixprep/image.hpp"

namespace pixprep {

// Nothing when the bytes are not a palette bitmap this reader takes (a true-colour, OS/2 or
// non-BMP file): the general decoder deals with those. A palette bitmap that is damaged
// gives the reason.
std::optional<Expected<IndexedImage>> read_palette_bitmap(std::span<const std::uint8_t> file);

}  // namespace pixprep
