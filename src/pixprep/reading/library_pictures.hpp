#pragma once
// The formats the field's own libraries read. The native build links libjpeg-turbo, libpng,
// giflib, libwebp and libtiff (libraries/); the web page's build, which has none of them,
// provides its own (src/pixprep/web, excluded from the native build).
#include <cstdint>
#include <optional>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

// The reader for the bytes if they begin as a picture of a library format; nothing when
// they do not.
std::optional<Expected<PictureReaderPointer>> open_library_picture(std::span<const std::uint8_t> file);

}  // namespace pixprep
