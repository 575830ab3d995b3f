#pragma once
// Clips made small for a file manager's previews (pixprep png --size N). A clip is pixel art
// in sixteen colours, so a preview picks whole pixels rather than blending them: it stays in
// the display colours and its edges stay sharp.
#include <cstdint>

#include "pixprep/image.hpp"

namespace pixprep {

// The picture shrunk, keeping its proportions, so that neither side passes `max_side` (each
// side at least 1); a picture that already fits comes back as it is, never enlarged.
IndexedImage shrink_to_fit(const IndexedImage& picture, std::uint32_t max_side);
// The same for a clip already stretched to the screen's look (png --aspect --size).
RgbImage shrink_to_fit(const RgbImage& picture, std::uint32_t max_side);

}  // namespace pixprep
