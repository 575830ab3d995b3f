/*
 * Copies a screen rectangle into a buffer sized by imagesize and puts it back at the same top-left
 * corner.
 */
#include "pixnab/saved_area.hpp"

#include "graphics/graphics.hpp"

namespace pixnab {

SavedArea::SavedArea(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom)
    : left_(left), top_(top), block_(imagesize(left, top, right, bottom)) {
  getimage(left, top, right, bottom, block_);
}

void SavedArea::restore() const { putimage(left_, top_, block_, put_copy); }

}  // namespace pixnab
