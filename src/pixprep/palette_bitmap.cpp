// Layout read: the 14-byte file header ("BM", file size, two reserved words, pixel data
// offset), the information header (its size first; then width, height, planes, bit count,
// compression, image size, two resolutions, colours used, colours important), the colour
// table right after the information header (blue, green, red, reserved per entry), and rows
// from the bottom up (top-down when the height is negative), each padded to 4 bytes, the
// leftmost pixel in the high bits of a byte; or, compressed, the runs of bitmap_runs.hpp.
#include "pixprep/palette_bitmap.hpp"

#include <cassert>
#include <string>

#include "base/bmp_format.hpp"
#include "base/byte_reader.hpp"
#include "pixprep/bitmap_runs.hpp"

namespace pixprep {

namespace {

Expected<IndexedImage> damaged(std::string reason) { return Expected<IndexedImage>::failure(std::move(reason)); }

// The `count` bytes at `offset` of the file, or why the file does not hold them.
Expected<std::span<const std::uint8_t>> bytes_at(std::span<const std::uint8_t> file, std::uint64_t offset,
                                                 std::uint64_t count) {
  // Checked in 64 bits first: a 32-bit size_t must not wrap an offset or count into range.
  if (offset > file.size() || count > file.size()) return base::Error{"past the end of the file"};
  base::ByteReader in(file);
  if (const auto skipped = in.skip(static_cast<std::size_t>(offset)); !skipped.ok()) return skipped.failed();
  return in.bytes(static_cast<std::size_t>(count));
}

// The indexes of uncompressed rows, `stride` bytes each, from the top row.
std::vector<std::uint8_t> unpack_rows(std::span<const std::uint8_t> pixels, std::uint64_t stride, std::uint32_t columns,
                                      std::uint32_t rows, std::uint32_t bits, bool top_down) {
  std::vector<std::uint8_t> indexes(std::size_t{columns} * rows);
  const std::uint32_t per_byte = 8 / bits;
  const std::uint32_t mask = (1u << bits) - 1;
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::size_t row_start = static_cast<std::size_t>(stride) * (top_down ? y : rows - 1 - y);
    for (std::uint32_t x = 0; x < columns; ++x) {
      const std::uint8_t byte = pixels[row_start + x / per_byte];
      const std::uint32_t shift = 8 - bits * (x % per_byte + 1);
      indexes[std::size_t{y} * columns + x] = static_cast<std::uint8_t>((byte >> shift) & mask);
    }
  }
  return indexes;
}

}  // namespace

std::optional<Expected<IndexedImage>> read_palette_bitmap(std::span<const std::uint8_t> file) {
  std::uint16_t signature = 0, reserved_1 = 0, reserved_2 = 0, planes = 0, bit_count = 0;
  std::uint32_t file_size = 0, pixel_offset = 0, info_bytes = 0, width_field = 0, height_field = 0, compression = 0,
                image_size = 0, x_resolution = 0, y_resolution = 0, colours_used = 0, colours_important = 0;
  base::ByteReader header(file);
  if (!header
           .read_fields(signature, file_size, reserved_1, reserved_2, pixel_offset, info_bytes, width_field,
                        height_field, planes, bit_count, compression, image_size, x_resolution, y_resolution,
                        colours_used, colours_important)
           .ok() ||
      signature != bmp::signature || info_bytes < bmp::info_header_bytes)
    return std::nullopt;
  const std::uint32_t bits = bit_count;
  if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;

  if (compression != bmp::compression_none && compression != bmp::compression_rle8 &&
      compression != bmp::compression_rle4)
    return damaged("its compression method " + std::to_string(compression) + " is not supported");
  if ((compression == bmp::compression_rle8 && bits != 8) || (compression == bmp::compression_rle4 && bits != 4))
    return damaged("its run-length compression " +
                   std::string(compression == bmp::compression_rle8 ? "RLE8" : "RLE4") + " does not go with " +
                   std::to_string(bits) + " bits a pixel");

  const auto width = static_cast<std::int32_t>(width_field);
  const auto height = static_cast<std::int32_t>(height_field);
  if (width <= 0 || height == 0 || height == INT32_MIN)
    return damaged("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture");
  const bool top_down = height < 0;
  if (top_down && compression != bmp::compression_none)
    return damaged("it is stored top-down, which a run-length compressed bitmap cannot be");
  const std::uint32_t rows = static_cast<std::uint32_t>(top_down ? -height : height);
  const auto columns = static_cast<std::uint32_t>(width);

  if (std::uint64_t{columns} * rows > max_pixels)
    return damaged("its " + std::to_string(columns) + " x " + std::to_string(rows) + " pixels are more than the " +
                   std::to_string(max_pixels) + " pixels pixprep takes");

  const std::uint32_t table_capacity = 1u << bits;
  std::uint32_t entries = colours_used;
  if (entries == 0 || entries > table_capacity) entries = table_capacity;
  const auto table_bytes = bytes_at(file, std::uint64_t{bmp::file_header_bytes} + info_bytes,
                                    std::uint64_t{entries} * bmp::colour_entry_bytes);
  if (!table_bytes.ok())
    return damaged("its colour table of " + std::to_string(entries) + " entries runs past the end of the file");
  std::vector<Rgb> table(entries);
  base::ByteReader table_in(*table_bytes);
  for (Rgb& colour : table) {
    std::uint8_t blue = 0, green = 0, red = 0, unused = 0;
    const auto entry = table_in.read_fields(blue, green, red, unused);
    assert(entry.ok());  // the table's bytes hold every entry
    (void)entry;
    colour = Rgb{red, green, blue};
  }

  IndexedImage image{columns, rows, {}, std::move(table)};
  if (compression != bmp::compression_none) {
    // Runs have no length of their own to check first: the data is all that follows the offset.
    if (pixel_offset > file.size())
      return damaged("its pixel data offset " + std::to_string(pixel_offset) + " lies past the end of the file");
    const auto runs = bytes_at(file, pixel_offset, file.size() - pixel_offset);
    if (!runs.ok()) return damaged(runs.error());
    auto decoded = decode_bitmap_runs(*runs, compression == bmp::compression_rle8 ? RunLength::rle8 : RunLength::rle4,
                                      columns, rows);
    if (!decoded.ok()) return damaged(decoded.error());
    image.indexes = std::move(decoded.value());
  } else {
    const std::uint64_t stride = bmp::row_bytes(columns, bits);
    const std::uint64_t pixel_bytes = stride * rows;
    const auto pixels = bytes_at(file, pixel_offset, pixel_bytes);
    if (!pixels.ok())
      return damaged("its pixel data (" + std::to_string(pixel_bytes) + " bytes at offset " +
                     std::to_string(pixel_offset) + ") runs past the end of the file");
    image.indexes = unpack_rows(*pixels, stride, columns, rows, bits, top_down);
  }
  for (std::size_t i = 0; i < image.indexes.size(); ++i)
    if (image.indexes[i] >= entries)
      return damaged("pixel (" + std::to_string(i % columns) + ", " + std::to_string(i / columns) + ") has colour " +
                     std::to_string(image.indexes[i]) + ", past its colour table of " + std::to_string(entries) +
                     " entries");
  return Expected<IndexedImage>(std::move(image));
}

}  // namespace pixprep
