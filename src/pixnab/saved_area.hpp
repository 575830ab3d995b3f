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

}  // namespace pixnab
