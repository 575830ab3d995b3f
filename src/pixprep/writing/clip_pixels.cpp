/*
 * Converts between an index array of one byte a pixel and a clip's planar rows. Packing checks
 * that the picture fits one block, writes the two header words and hands each row to plane_rows;
 * unpacking reads the geometry back from the header and runs the rows the other way. Both find row
 * y at the header size plus y times the block's row size.
 */
#include "pixprep/writing/clip_pixels.hpp"

#include <cassert>
#include <string>

#include "base/byte_writer.hpp"
#include "graphics/image_block.hpp"
#include "graphics/plane_rows.hpp"
#include "pixprep/rendering/colour_mapping.hpp"

namespace pixprep {

Expected<std::vector<std::uint8_t>> pack_clip(const IndexedImage& picture) {
  using Bytes = std::vector<std::uint8_t>;
  // An empty side must be refused before the header is written: 0 - 1 would be stored as 65,535.
  if (picture.width == 0 || picture.height == 0) return Expected<Bytes>::failure("the picture is empty");
  const std::string size_text = std::to_string(picture.width) + " x " + std::to_string(picture.height);
  if (picture.width > image_block::max_side || picture.height > image_block::max_side)
    return Expected<Bytes>::failure("a clip is at most " + std::to_string(image_block::max_side) +
                                    " pixels wide and tall, this picture is " + size_text);
  const std::size_t length = image_block::length_for(picture.width, picture.height);
  if (length > image_block::max_length)
    return Expected<Bytes>::failure("a " + size_text + " clip needs a block of " + std::to_string(length) +
                                    " bytes, more than the limit of " + std::to_string(image_block::max_length));

  // The zero fill is what sets the two trailing bytes, since the loop below writes rows only. A 10
  // x 2 picture takes 4 + 2 * 8 + 2 = 22 bytes.
  Bytes clip(length, 0);
  const auto header = std::span(clip).first<image_block::header_bytes>();
  base::store_little_endian<std::uint16_t>(header.first<2>(), static_cast<std::uint16_t>(picture.width - 1));
  base::store_little_endian<std::uint16_t>(header.last<2>(), static_cast<std::uint16_t>(picture.height - 1));
  const std::size_t plane_row_bytes = image_block::plane_row_bytes(picture.width);
  const std::size_t row_bytes = image_block::row_bytes(picture.width);
  for (std::uint32_t y = 0; y < picture.height; ++y)
    plane_rows::pack(picture.indexes.data() + std::size_t{y} * picture.width, picture.width, plane_row_bytes,
                     clip.data() + image_block::header_bytes + y * row_bytes);
  return Expected<Bytes>(std::move(clip));
}

IndexedImage unpack_clip(std::span<const std::uint8_t> clip) {
  const auto geometry = image_block::read_header(clip);
  // A precondition on the caller, not a check of input. The clip may be longer than the block, as
  // it is with its trailing bytes.
  assert(geometry.ok() && geometry->block_bytes() <= clip.size());
  std::vector<std::uint8_t> indexes(std::size_t{geometry->width} * geometry->height);
  const std::size_t plane_row_bytes = geometry->plane_row_bytes();
  const std::size_t row_bytes = image_block::row_bytes(geometry->width);
  for (std::uint32_t y = 0; y < geometry->height; ++y)
    plane_rows::unpack(clip.data() + image_block::header_bytes + y * row_bytes, geometry->width, plane_row_bytes,
                       plane_rows::Combine::copy, indexes.data() + std::size_t{y} * geometry->width);
  return with_display_table(geometry->width, geometry->height, std::move(indexes));
}

}  // namespace pixprep
