#pragma once
// A picture to the display picture pixnab draws, by the one route every picture takes: read
// its rows, shrink them as they arrive (or keep them, at its own size), turn the result
// upright, render it in the sixteen colours. No files, no streams, no state: the command
// line and a web page both call this, each getting its bytes or pixels its own way.
#include <cstdint>
#include <span>
#include <vector>

#include "pixprep/image.hpp"
#include "pixprep/reading/picture_reader.hpp"
#include "pixprep/rendering/colour_mapping.hpp"

namespace pixprep {

// The most pixels a picture may have to be scaled down as it is read: decoding time still
// grows with them. (At its own size a picture may have max_pixels.)
inline constexpr std::uint64_t max_streamed_pixels = std::uint64_t{1} << 28;

enum class Fitting {
  as_is,             // the picture's own size
  fit_screen,        // the largest size within the screen that keeps its look, up or down
  shrink_to_screen,  // the same, but never larger than the picture's own size
};

struct ConversionOptions {
  Dithering dithering = Dithering::binary_search;
  Fitting fitting = Fitting::as_is;
  std::uint8_t background = 0;  // display index laid behind transparent pixels
};

// The picture upright, at the size the fitting gives, transparent pixels laid over the
// background; or why it cannot be read.
Expected<RgbImage> read_picture(PictureReader& reader, const ConversionOptions& options);

// The picture in display indexes, or why it is not a picture pixprep takes.
Expected<IndexedImage> convert_picture(PictureReader& reader, const ConversionOptions& options);
// The same from a picture file's bytes.
Expected<IndexedImage> convert_picture(std::span<const std::uint8_t> file, const ConversionOptions& options);

// The same as the bytes of the 4-bit bitmap pixnab draws.
Expected<std::vector<std::uint8_t>> convert_to_bmp(std::span<const std::uint8_t> file,
                                                   const ConversionOptions& options);

}  // namespace pixprep
