#pragma once
// What a picture file says it is, by the bytes it begins with. Told from the bytes alone, so
// the native readers (which hand each format to its library) and the page (which has the
// browser decode them) tell formats apart in one way.
#include <cstdint>
#include <span>

namespace pixprep {

bool looks_like_jpeg(std::span<const std::uint8_t> file);
bool looks_like_png(std::span<const std::uint8_t> file);
bool looks_like_gif(std::span<const std::uint8_t> file);
bool looks_like_webp(std::span<const std::uint8_t> file);
bool looks_like_tiff(std::span<const std::uint8_t> file);

}  // namespace pixprep
