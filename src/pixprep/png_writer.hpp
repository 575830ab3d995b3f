#pragma once
// PNG export: 8-bit RGB; a display-palette picture has each index shown as its display colour.
#include <cstdint>
#include <vector>

#include "base/expected.hpp"
#include "pixprep/image.hpp"

namespace pixprep {

// The PNG file's bytes, or why the encoder gave none.
base::Expected<std::vector<std::uint8_t>> encode_png(const IndexedImage& display_picture);
base::Expected<std::vector<std::uint8_t>> encode_png(const RgbImage& picture);

}  // namespace pixprep
