/*
 * Unpacks a clip to indexed pixels and reports its size, length, screen fit and colours as lines
 * of text.
 */
#include "pixprep/commands/clip_info.hpp"

#include <array>

#include "pixprep/scaling/fit.hpp"
#include "pixprep/writing/clip_pixels.hpp"

namespace pixprep {

std::string describe_clip(std::span<const std::uint8_t> clip) {
  const IndexedImage pixels = unpack_clip(clip);
  std::array<bool, 16> used{};
  // The mask keeps the subscript within the sixteen entries.
  for (std::uint8_t index : pixels.indexes) used[index & 0x0F] = true;
  const auto fits = [&](std::uint32_t width, std::uint32_t height) {
    return pixels.width <= width && pixels.height <= height ? "yes" : "no";
  };
  std::string text = "width: " + std::to_string(pixels.width) + "\nheight: " + std::to_string(pixels.height) +
                     "\nlength: " + std::to_string(clip.size()) +
                     "\nfits 640x350: " + fits(screen_width, screen_height) +
                     "\nfits 640x480: " + fits(screen_width, square_height) + "\ncolours:";
  // Walking the table lists a colour once, in ascending order: pixels 7, 0, 7 give "colours: 0 7".
  for (std::size_t i = 0; i < used.size(); ++i)
    if (used[i]) text.append(" ").append(std::to_string(i));
  return text + "\n";
}

}  // namespace pixprep
