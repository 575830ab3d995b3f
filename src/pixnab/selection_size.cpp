/*
 * Measures the inside of an outline and words the result for the notice and for the readout.
 * selection_size settles the fate once, and refusal_text and selection_readout only phrase it, so
 * the limit is tested in one place.
 */
#include "pixnab/selection_size.hpp"

#include <algorithm>

#include "graphics/clip_file.hpp"
#include "graphics/image_block.hpp"
#include "pixnab/notice.hpp"

namespace pixnab {

namespace {

std::string pixels(const SelectionSize& size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height) + " pixels";
}
}  // namespace

SelectionSize selection_size(const Corners& corners) {
  const std::uint32_t left = std::min(corners.x1, corners.x2), right = std::max(corners.x1, corners.x2);
  const std::uint32_t top = std::min(corners.y1, corners.y2), bottom = std::max(corners.y1, corners.y2);
  // Corners 2 apart leave one pixel between them, as 10 and 12 leave 11. Returning here also keeps
  // the unsigned subtractions below from wrapping round.
  if (right - left < 2 || bottom - top < 2) return {SelectionSize::Fate::no_inside, 0, 0, 0};
  const std::uint32_t width = right - left - 1;
  const std::uint32_t height = bottom - top - 1;
  const auto length = static_cast<std::uint32_t>(image_block::length_for(width, height));
  // A block of exactly max_length bytes still passes.
  const auto fate = length > image_block::max_length ? SelectionSize::Fate::too_large : SelectionSize::Fate::saved;
  return {fate, width, height, length};
}

std::string refusal_text(const SelectionSize& size) {
  if (size.fate == SelectionSize::Fate::no_inside)
    return "Nothing to save: this outline has no inside.\nIts corners must be at least 2 pixels apart.";
  // Reached for any fate but no_inside, so the caller must not pass a selection that can be saved.
  return "Selection too large to save: " + pixels(size) + " need " + with_thousands(size.length) +
         " bytes;\nthe limit is " + with_thousands(image_block::max_length) + " bytes. Choose a smaller rectangle.";
}

pc::SelectionReadout selection_readout(const SelectionSize& size) {
  switch (size.fate) {
    case SelectionSize::Fate::saved:
      // The file is longer than the block by its length field, while the limit applies to the
      // block alone.
      return {pixels(size) + ", " + with_thousands(size.length + clip::length_field_bytes) + " bytes: fits in one clip",
              true};
    case SelectionSize::Fate::too_large:
      return {pixels(size) + " need " + with_thousands(size.length) + " bytes: too large for one clip (at most " +
                  with_thousands(image_block::max_length) + ")",
              false};
    case SelectionSize::Fate::no_inside: break;
  }
  return {"no inside: the corners must be at least 2 pixels apart", false};
}

}  // namespace pixnab
