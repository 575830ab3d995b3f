#include "pixnab/rubber_band.hpp"

#include <algorithm>

#include "graphics/graphics.hpp"
#include "graphics/image_block.hpp"
#include "mouse/mouse.hpp"

namespace pixnab {

namespace {

void outline(const Corners& c) {
  rectangle(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x2),
            static_cast<std::int16_t>(c.y2));
}

}  // namespace

void RubberBand::draw(Corners c) {
  corners_ = c;
  const auto left = static_cast<std::int16_t>(std::min(c.x1, c.x2));
  const auto right = static_cast<std::int16_t>(std::max(c.x1, c.x2));
  const auto top = static_cast<std::int16_t>(std::min(c.y1, c.y2));
  const auto bottom = static_cast<std::int16_t>(std::max(c.y1, c.y2));
  saved_.clear();
  Hide_Mouse();
  if (imagesize(left, top, right, bottom) != image_block::max_length) {  // else it would not fit one block
    saved_.emplace_back(left, top, right, bottom);
  } else {
    graphresult();  // the refused measurement leaves an error state nobody else asked for
    // An edge is at most 640 x 1 or 1 x 480 pixels, far inside the limit.
    saved_.emplace_back(left, top, right, top);
    saved_.emplace_back(left, bottom, right, bottom);
    saved_.emplace_back(left, top, left, bottom);
    saved_.emplace_back(right, top, right, bottom);
  }
  setcolor(1);
  outline(c);
  Show_Mouse();
  drawn_ = true;
}

void RubberBand::erase() {
  if (!drawn_) return;
  setcolor(0);
  Hide_Mouse();
  outline(corners_);
  // Every piece was saved before the outline was drawn, so edges that overlap all hold the
  // original picture and the order of putting them back does not matter.
  for (const SavedArea& area : saved_) area.restore();
  saved_.clear();
  Show_Mouse();
  drawn_ = false;
}

void RubberBand::release() {
  saved_.clear();
  drawn_ = false;
}

}  // namespace pixnab
