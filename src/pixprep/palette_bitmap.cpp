// Layout read: the 14-byte file header ("BM", file size, two reserved words, pixel data
// offset), the information header (its size first; then width, height, planes, bit count,
// compression, image size, two resolutions, colours used, colours important), the colour
// table right after the information header (blue, green, red, reserved per entry), and rows
// from the bottom up (top-down when the height is negative), each padded to 4 bytes, the
// leftmost pixel in the high bits of a byte; or, compressed, the runs of bitmap_runs.hpp.
#include "pixprep/palette_bitmap.hpp"

#include <string>

#include "base/byte_reader.hpp"
#include "pixprep/bitmap_runs.hpp"

namespace pixprep {

namespace {

constexpr std::size_t file_header_bytes = 14;
constexpr std::uint32_t min_info_header_bytes = 40;
constexpr std::uint16_t bitmap_signature = 'B' | ('M' << 8);
constexpr std::uint32_t compression_none = 0;
constexpr std::uint32_t compression_rle8 = 1;
constexpr std::uint32_t compression_rle4 = 2;

struct Header {
  std::uint16_t signature = 0;
  std::uint32_t file_bytes = 0;
  std::uint16_t reserved1 = 0, reserved2 = 0;
  std::uint32_t pixel_offset = 0;
  std::uint32_t info_bytes = 0;
  std::uint32_t width = 0, height = 0;
  std::uint16_t planes = 0, bits = 0;
  std::uint32_t compression = 0, image_bytes = 0, x_resolution = 0, y_resolution = 0, colours_used = 0,
                colours_important = 0;
};

std::optional<Header> read_header(std::span<const std::uint8_t> file) {
  base::ByteReader in(file);
  Header h;
  if (!in.read_fields(h.signature, h.file_bytes, h.reserved1, h.reserved2, h.pixel_offset, h.info_bytes).ok() ||
      h.signature != bitmap_signature || h.info_bytes < min_info_header_bytes)
    return std::nullopt;
  if (!in.read_fields(h.width, h.height, h.planes, h.bits, h.compression, h.image_bytes, h.x_resolution,
                      h.y_resolution, h.colours_used, h.colours_important)
           .ok())
    return std::nullopt;
  return h;
}

Expected<IndexedImage> damaged(std::string reason) { return Error{std::move(reason)}; }

// The bytes from `offset` to the end of the file, or nothing if the offset lies past it.
std::optional<std::span<const std::uint8_t>> from(std::span<const std::uint8_t> file, std::size_t offset) {
  base::ByteReader in(file);
  if (!in.skip(offset).ok()) return std::nullopt;
  return file.subspan(offset);
}

}  // namespace

std::optional<Expected<IndexedImage>> read_palette_bitmap(std::span<const std::uint8_t> file) {
  const std::optional<Header> header = read_header(file);
  if (!header) return std::nullopt;
  const std::uint32_t bits = header->bits;
  if (bits != 1 && bits != 4 && bits != 8) return std::nullopt;

  const std::uint32_t compression = header->compression;
  if (compression != compression_none && compression != compression_rle8 && compression != compression_rle4)
    return damaged("its compression method " + std::to_string(compression) + " is not supported");
  if ((compression == compression_rle8 && bits != 8) || (compression == compression_rle4 && bits != 4))
    return damaged("its run-length compression " + std::string(compression == compression_rle8 ? "RLE8" : "RLE4") +
                   " does not go with " + std::to_string(bits) + " bits a pixel");

  const auto width = static_cast<std::int32_t>(header->width);
  const auto height = static_cast<std::int32_t>(header->height);
  if (width <= 0 || height == 0 || height == INT32_MIN)
    return damaged("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture");
  const bool top_down = height < 0;
  if (top_down && compression != compression_none)
    return damaged("it is stored top-down, which a run-length compressed bitmap cannot be");
  const std::uint32_t rows = static_cast<std::uint32_t>(top_down ? -height : height);
  const auto columns = static_cast<std::uint32_t>(width);

  if (std::uint64_t{columns} * rows > max_pixels)
    return damaged("its " + std::to_string(columns) + " x " + std::to_string(rows) + " pixels are more than the " +
                   std::to_string(max_pixels) + " pixels pixprep takes");

  const std::uint32_t table_capacity = 1u << bits;
  std::uint32_t entries = header->colours_used;
  if (entries == 0 || entries > table_capacity) entries = table_capacity;
  base::ByteReader table_in(file);
  const std::size_t table_offset = file_header_bytes + std::size_t{header->info_bytes};
  if (!table_in.skip(table_offset).ok() || table_in.remaining() < std::size_t{entries} * 4)
    return damaged("its colour table of " + std::to_string(entries) + " entries runs past the end of the file");
  std::vector<Rgb> table(entries);
  for (Rgb& colour : table) {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    if (const auto read = table_in.read_fields(blue, green, red, reserved); !read.ok()) return damaged(read.error());
    colour = Rgb{red, green, blue};
  }

  const auto pixels = from(file, header->pixel_offset);
  if (!pixels)
    return damaged("its pixel data offset " + std::to_string(header->pixel_offset) + " lies past the end of the file");

  IndexedImage image{columns, rows, {}, std::move(table)};
  if (compression != compression_none) {
    auto decoded = decode_bitmap_runs(*pixels, compression == compression_rle8 ? RunLength::rle8 : RunLength::rle4,
                                      columns, rows);
    if (!decoded.ok()) return damaged(decoded.error());
    image.indexes = std::move(decoded.value());
  } else {
    const std::uint64_t stride = ((std::uint64_t{columns} * bits + 31) / 32) * 4;
    const std::uint64_t pixel_bytes = stride * rows;
    if (pixel_bytes > pixels->size())
      return damaged("its pixel data (" + std::to_string(pixel_bytes) + " bytes at offset " +
                     std::to_string(header->pixel_offset) + ") runs past the end of the file");
    image.indexes.resize(std::size_t{columns} * rows);
    const std::uint32_t per_byte = 8 / bits;
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::uint32_t y = 0; y < rows; ++y) {
      const auto row = pixels->subspan(static_cast<std::size_t>(stride) * (top_down ? y : rows - 1 - y),
                                       static_cast<std::size_t>(stride));
      for (std::uint32_t x = 0; x < columns; ++x) {
        const std::uint32_t shift = 8 - bits * (x % per_byte + 1);
        image.indexes[std::size_t{y} * columns + x] = static_cast<std::uint8_t>((row[x / per_byte] >> shift) & mask);
      }
    }
  }
  for (std::size_t i = 0; i < image.indexes.size(); ++i)
    if (image.indexes[i] >= entries)
      return damaged("pixel (" + std::to_string(i % columns) + ", " + std::to_string(i / columns) + ") has colour " +
                     std::to_string(image.indexes[i]) + ", past its colour table of " + std::to_string(entries) +
                     " entries");
  return Expected<IndexedImage>(std::move(image));
}

}  // namespace pixprep
