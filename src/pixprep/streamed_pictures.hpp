#pragma once
// JPEG and PNG pictures decoded row by row and scaled down as they come, for pictures too
// large to hold whole (a 48-megapixel photograph). Memory is a few source rows and the new
// picture, whatever the picture's size. A JPEG is decoded at 1/2, 1/4 or 1/8 of its size
// where that still leaves at least twice the new size, which the decoder does far faster.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "pixprep/fit.hpp"
#include "pixprep/image.hpp"

namespace pixprep {

// The most pixels a streamed picture may have: decoding time still grows with them.
inline constexpr std::uint64_t max_streamed_pixels = std::uint64_t{1} << 28;

// How large the new picture is to be, given the picture's own size.
using TargetSize = std::function<Size(Size)>;

// The picture's size, if the bytes begin as a JPEG or PNG this reader decodes; nothing for
// any other kind of file or a header it cannot read.
std::optional<Size> streamed_picture_size(std::span<const std::uint8_t> file);

// The picture, at the size `target` gives for it. Transparent pixels are laid over `background`.
Expected<RgbImage> decode_shrunk(std::span<const std::uint8_t> file, const TargetSize& target, Rgb background);

}  // namespace pixprep
