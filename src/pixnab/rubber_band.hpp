#pragma once
// The rubber-band outline of region selection. It is drawn in colour 1 over the picture, with
// the picture under it saved first, so that erasing it (colour 0, then the saved picture put
// back) leaves every pixel as it was. The pointer is hidden around each screen access.
#include <cstdint>
#include <vector>

#include "pixnab/saved_area.hpp"

namespace pixnab {

struct Corners {
  std::uint16_t x1, y1, x2, y2;
  friend bool operator==(const Corners&, const Corners&) = default;
};

class RubberBand {
 public:
  bool drawn() const { return drawn_; }
  // The corners of the outline on the screen (meaningful while drawn).
  const Corners& corners() const { return corners_; }

  // Saves the picture under the outline with these corners, then draws it. An outline still
  // on the screen must have been erased or released first.
  void draw(Corners corners);
  // Draws the outline in colour 0 and puts the saved picture back; nothing if none is drawn.
  // It erases the outline at the corners it was drawn with, whatever the pointer did since.
  void erase();
  // Forgets the saved picture and leaves the outline on the screen (the capture keeps it).
  void release();

 private:
  Corners corners_{};
  bool drawn_ = false;
  // The outline's bounding box as one block when that fits the block length limit; else its
  // four edges, which always fit.
  std::vector<SavedArea> saved_;
};

}  // namespace pixnab
