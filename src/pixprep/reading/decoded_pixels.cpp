/*
 * Serves pixels already in memory through the reader interface: open_decoded_pixels lets a size
 * through only if it matches the byte count exactly, and read_row copies one row per call.
 */
#include "pixprep/reading/decoded_pixels.hpp"

#include <string>

namespace pixprep {

Expected<void> DecodedPixels::read_row(std::span<Rgba> row) {
  const std::size_t row_bytes = std::size_t{size_.width} * 4;
  // At width 3 the third call starts at byte 24; callers must stop at the height.
  const std::uint8_t* from = rgba_.data() + row_bytes * next_row_++;
  for (std::size_t x = 0; x < size_.width; ++x, from += 4) row[x] = Rgba{from[0], from[1], from[2], from[3]};
  return {};
}

Expected<PictureReaderPointer> open_decoded_pixels(Size size, std::span<const std::uint8_t> rgba) {
  if (std::uint64_t{size.width} * size.height * 4 != rgba.size())
    return Error{"the decoded pixels are " + std::to_string(rgba.size()) + " bytes, not the " +
                 std::to_string(std::uint64_t{size.width} * size.height * 4) + " of a " + std::to_string(size.width) +
                 " x " + std::to_string(size.height) + " picture"};
  return PictureReaderPointer(std::make_unique<DecodedPixels>(size, rgba));
}

}  // namespace pixprep
