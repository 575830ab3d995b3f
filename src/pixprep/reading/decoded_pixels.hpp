#pragma once
// Pixels already decoded elsewhere (by a web browser, say) as 8-bit red, green, blue and
// opacity, four bytes a pixel, rows from the top: the same way in as any picture file's.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

class DecodedPixels final : public PictureReader {
 public:
  // `rgba` holds width x height pixels and must outlive the reader.
  DecodedPixels(Size size, std::span<const std::uint8_t> rgba) : size_(size), rgba_(rgba) {}

  Size stored_size() const override { return size_; }
  Expected<void> read_row(std::span<Rgba> row) override;

 private:
  Size size_;
  std::span<const std::uint8_t> rgba_;
  std::uint32_t next_row_ = 0;
};

// A reader of the pixels, or why they cannot be one picture (too few bytes for the size).
Expected<PictureReaderPointer> open_decoded_pixels(Size size, std::span<const std::uint8_t> rgba);

}  // namespace pixprep
