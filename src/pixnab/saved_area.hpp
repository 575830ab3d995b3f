#pragma once
// A piece of the screen kept as an image block, to be put back exactly where it was taken.
#include <cstdint>
#include <vector>

namespace pixnab {

class SavedArea {
 public:
  // Takes the rectangle with these corners (both included); it must fit one block.
  SavedArea(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
  void restore() const;

 private:
  std::int16_t left_, top_;
  std::vector<std::uint8_t> block_;
};

// The largest block length there is: imagesize's count is 16 bits.
inline constexpr std::uint32_t block_length_limit = 65'535;

// The length of the block of a w x h rectangle of the 16-colour screen (four plane rows of
// whole bytes per row, a 4-byte header and 2 more bytes), counted in 32 bits so that sizes
// beyond the limit can be told.
constexpr std::uint32_t block_length(std::uint32_t width, std::uint32_t height) {
  return 4 * ((width + 7) / 8) * height + 6;
}

}  // namespace pixnab
