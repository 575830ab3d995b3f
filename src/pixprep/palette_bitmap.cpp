// Layout read: the 14-byte file header ("BM", file size, two reserved words, pixel data
// offset), the information header (its size first; then width, height, planes, bit count,
// compression, image size, two resolutions, colours used, colours important), the colour
// table right after the information header (blue, green, red, reserved per entry), and rows
// from the bottom up (top-down when the height is negative), each padded to 4 bytes, the
// leftmost pixel in the high bits of a byte.
#include "pixprep/palette_bitmap.hpp"

#include <string>

namespace pixprep {

namespace {

constexpr std::size_t file_header_bytes = 14;
constexpr std::uint32_t min_info_header_bytes = 40;
constexpr std::uint32_t compression_none = 0;
constexpr std::uint32_t compression_rle8 = 1;
constexpr std::uint32_t compression_rle4 = 2;

// A little-endian reader over the file that knows how much is there.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool has(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::uint32_t u16(std::size_t offset) const { return bytes_[offset] | (std::uint32_t{bytes_[offset + 1]} << 8); }
  std::uint32_t u32(std::size_t offset) const { return u16(offset) | (u16(offset + 2) << 16); }
  std::uint8_t u8(std::size_t offset) const { return bytes_[offset]; }

 private:
  std::span<const std::uint8_t> bytes_;
};

Expected<IndexedImage> damaged(std::string reason) { return Expected<IndexedImage>::failure(std::move(reason)); }

}  // namespace

std::optional<Expected<IndexedImage>> read_palette_bitmap(std::span<const std::uint8_t> file) {
  const Cursor in(file);
  if (!in.has(0, file_header_bytes + 4) || in.u8(0) != 'B' || in.u8(1) != 'M') return std::nullopt;
  const std::uint32_t info_bytes = in.u32(14);
  if (info_bytes < min_info_header_bytes || !in.has(14, min_info_header_bytes)) return std::nullopt;
  const std::uint32_t bits = in.u16(28);
  if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;

  const std::uint32_t compression = in.u32(30);
  if (compression == compression_rle4 || compression == compression_rle8)
    return damaged("run-length compressed bitmaps are not supported (save it uncompressed)");
  if (compression != compression_none)
    return damaged("its compression method " + std::to_string(compression) + " is not supported");

  const auto width = static_cast<std::int32_t>(in.u32(18));
  const auto height = static_cast<std::int32_t>(in.u32(22));
  if (width <= 0 || height == 0 || height == INT32_MIN)
    return damaged("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture");
  const bool top_down = height < 0;
  const std::uint32_t rows = static_cast<std::uint32_t>(top_down ? -height : height);
  const auto columns = static_cast<std::uint32_t>(width);

  if (std::uint64_t{columns} * rows > max_pixels)
    return damaged("its " + std::to_string(columns) + " x " + std::to_string(rows) + " pixels are more than the " +
                   std::to_string(max_pixels) + " pixels pixprep takes");

  const std::uint32_t table_capacity = 1u << bits;
  std::uint32_t entries = in.u32(46);
  if (entries == 0 || entries > table_capacity) entries = table_capacity;
  const std::size_t table_offset = file_header_bytes + info_bytes;
  if (!in.has(table_offset, std::size_t{entries} * 4))
    return damaged("its colour table of " + std::to_string(entries) + " entries runs past the end of the file");
  std::vector<Rgb> table(entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::size_t at = table_offset + 4 * std::size_t{i};
    table[i] = Rgb{in.u8(at + 2), in.u8(at + 1), in.u8(at)};
  }

  const std::uint64_t stride = ((std::uint64_t{columns} * bits + 31) / 32) * 4;
  const std::uint64_t pixel_bytes = stride * rows;
  const std::uint32_t pixel_offset = in.u32(10);
  if (pixel_bytes > file.size() || !in.has(pixel_offset, static_cast<std::size_t>(pixel_bytes)))
    return damaged("its pixel data (" + std::to_string(pixel_bytes) + " bytes at offset " +
                   std::to_string(pixel_offset) + ") runs past the end of the file");

  IndexedImage image{columns, rows, std::vector<std::uint8_t>(std::size_t{columns} * rows), std::move(table)};
  const std::uint32_t per_byte = 8 / bits;
  const std::uint32_t mask = (1u << bits) - 1;
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::size_t row_start = pixel_offset + static_cast<std::size_t>(stride) * (top_down ? y : rows - 1 - y);
    for (std::uint32_t x = 0; x < columns; ++x) {
      const std::uint8_t byte = in.u8(row_start + x / per_byte);
      const std::uint32_t shift = 8 - bits * (x % per_byte + 1);
      const std::uint32_t index = (byte >> shift) & mask;
      if (index >= entries)
        return damaged("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
                       std::to_string(index) + ", past its colour table of " + std::to_string(entries) + " entries");
      image.indexes[std::size_t{y} * columns + x] = static_cast<std::uint8_t>(index);
    }
  }
  return Expected<IndexedImage>(std::move(image));
}

}  // namespace pixprep
