/*
 * Turns a grid of colour indexes into the bytes of a BMP file and puts bytes on disk. The encoder
 * first produces a complete file; the requested header changes are then patched into those
 * finished bytes, so the pixel data stays as encoded. Cutting the file short comes last.
 */
#include "support/bmp_builder.hpp"

#include <fstream>
#include <stdexcept>

#include "base/byte_writer.hpp"

namespace test_bmp {

namespace {

// The header fields a bad file may change, by their offsets in the file.
constexpr std::size_t signature_at = 0;
constexpr std::size_t pixel_offset_at = 10;
constexpr std::size_t bit_count_at = 28;
constexpr std::size_t compression_at = 30;
constexpr std::size_t image_size_at = 34;
constexpr std::size_t colours_used_at = 46;

// The type of `value` decides how many bytes are replaced, so it must match the field's width; `at
// + sizeof(T)` must not pass the end of `file`.
template <std::unsigned_integral T>
void overwrite(std::vector<std::uint8_t>& file, std::size_t at, T value) {
  base::store_little_endian<T>(std::span<std::uint8_t, sizeof(T)>(file.data() + at, sizeof(T)), value);
}

}  // namespace

IndexGrid IndexGrid::of(int width, int height, const std::function<int(int x, int y)>& pattern) {
  IndexGrid grid{width, height, {}};
  grid.index.reserve(static_cast<std::size_t>(width) * height);
  // Rows go in top first, the order `at()` indexes by. The mask keeps four bits: a pattern value
  // of 17 is stored as 1, and -1 as 15.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) grid.index.push_back(std::uint8_t(pattern(x, y) & 15));
  return grid;
}

std::size_t row_stride_bytes(int width) { return pixprep::bmp_row_bytes(static_cast<std::uint32_t>(width)); }

std::vector<std::uint8_t> bmp_bytes(const IndexGrid& grid, const BmpOptions& options) {
  pixprep::IndexedImage picture;
  picture.width = static_cast<std::uint32_t>(grid.width);
  picture.height = static_cast<std::uint32_t>(grid.height);
  picture.indexes = grid.index;
  pixprep::BmpLayout layout;
  layout.top_down = options.order == RowOrder::top_down;
  layout.pixels_per_metre = 2835;  // 72 dots per inch
  std::vector<std::uint8_t> out = pixprep::encode_bmp(picture, layout);

  if (options.signature) overwrite(out, signature_at, *options.signature);
  if (options.pixel_offset) overwrite(out, pixel_offset_at, *options.pixel_offset);
  if (options.bit_count) overwrite(out, bit_count_at, *options.bit_count);
  if (options.compression) overwrite(out, compression_at, *options.compression);
  if (options.zero_size_fields) {
    overwrite(out, image_size_at, std::uint32_t{0});
    overwrite(out, colours_used_at, std::uint32_t{0});
  }
  // Done after the patches, which need the header bytes present. The size test keeps `resize` from
  // padding a shorter file with zeros.
  if (options.truncate_to_bytes && *options.truncate_to_bytes < out.size()) out.resize(*options.truncate_to_bytes);
  return out;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so it is reported here.
  if (!out) throw std::runtime_error("cannot write test file " + path.string());
}

}  // namespace test_bmp
