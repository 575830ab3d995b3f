#pragma once
// The eight orientations of EXIF (and of TIFF's own orientation tag): where the stored first
// row and first column belong in the upright picture. Readers deliver rows as stored, and the
// picture is turned upright once it is small (after any shrinking), since turning commutes
// with resampling by area.
#include <cstdint>
#include <optional>

#include "pixprep/image.hpp"
#include "pixprep/scaling/fit.hpp"

namespace pixprep {

enum class Orientation : std::uint8_t {
  upright = 1,       // first row at the top, first column on the left
  mirrored = 2,      // flipped left to right
  upside_down = 3,   // turned half round
  flipped = 4,       // flipped top to bottom (a bitmap stored from the bottom row)
  transposed = 5,    // first row as the left column, from the top
  turned_right = 6,  // stored turned a quarter left: shown turned a quarter right
  transversed = 7,   // first row as the right column, from the bottom
  turned_left = 8,   // stored turned a quarter right: shown turned a quarter left
};

// The orientation an EXIF or TIFF value names, nothing for any other value.
std::optional<Orientation> orientation_from_tag(std::uint32_t value);

// Whether the upright picture has the stored picture's width as its height.
bool swaps_sides(Orientation orientation);

// The upright size of a stored size, and back (the same mapping both ways).
Size turned_size(Size size, Orientation orientation);

// The stored picture turned upright.
RgbImage turned_upright(RgbImage stored, Orientation orientation);

}  // namespace pixprep
