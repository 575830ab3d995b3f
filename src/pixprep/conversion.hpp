#pragma once
// One picture file's bytes to the display picture pixnab draws: decode, fit, map to the
// sixteen colours. No files, no streams, no state: the command line and a web page both call
// this, each getting its bytes its own way.
#include <cstdint>
#include <span>
#include <vector>

#include "pixprep/rendering/colour_mapping.hpp"
#include "pixprep/image.hpp"

namespace pixprep {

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

// The picture in display indexes, or why the bytes are not a picture pixprep takes.
Expected<IndexedImage> convert_picture(std::span<const std::uint8_t> file, const ConversionOptions& options);

// The same as the bytes of the 4-bit bitmap pixnab draws.
Expected<std::vector<std::uint8_t>> convert_to_bmp(std::span<const std::uint8_t> file,
                                                   const ConversionOptions& options);

}  // namespace pixprep
