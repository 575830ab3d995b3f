#include "pixprep/scaling/four_three_stretch.hpp"

#include <algorithm>

#include "pixprep/rendering/colour_mapping.hpp"
#include "pixprep/scaling/fit.hpp"

namespace pixprep {

RgbImage at_screen_aspect(const IndexedImage& display_picture) {
  const std::uint64_t rows =
      (std::uint64_t{display_picture.height} * square_height * 2 + screen_height) / (screen_height * 2);
  return resample(expand(display_picture),
                  Size{display_picture.width, static_cast<std::uint32_t>(std::max<std::uint64_t>(1, rows))});
}

}  // namespace pixprep
