#pragma once
// PNG pictures, decoded a row at a time by libpng. Every kind (grey, palette, true colour,
// with or without opacity, 1 to 16 bits) comes as 8-bit red, green, blue and opacity. An
// interlaced PNG sends its rows in seven passes over the whole picture, so it is decoded
// whole first, and only up to the pixels pixprep decodes whole. The orientation of an eXIf
// chunk before the pixels is honoured.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

// The bytes must outlive the reader.
Expected<PictureReaderPointer> open_png(std::span<const std::uint8_t> file);

}  // namespace pixprep
