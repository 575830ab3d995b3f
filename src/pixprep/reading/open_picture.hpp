#pragma once
// The reader for a picture file's bytes, chosen by what the bytes begin with, never by the
// file's name: BMP and PNM on our own byte reader; JPEG, PNG, GIF, WebP and TIFF through
// the field's libraries (library_pictures.hpp), which each build provides its own way.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

// The bytes must outlive the reader. A file of no kind pixprep knows is refused as "not a
// picture pixprep reads"; a damaged one gives the damage in the reader's words.
Expected<PictureReaderPointer> open_picture(std::span<const std::uint8_t> file);

}  // namespace pixprep
