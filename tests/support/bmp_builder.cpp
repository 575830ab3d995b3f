#include "support/bmp_builder.hpp"

#include <fstream>
#include <stdexcept>

#include "graphics/fixed_palette.hpp"
#include "pc/video.hpp"

namespace test_bmp {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

}  // namespace

IndexGrid IndexGrid::of(int width, int height, const std::function<int(int x, int y)>& pattern) {
  IndexGrid grid{width, height, {}};
  grid.index.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) grid.index.push_back(std::uint8_t(pattern(x, y) & 15));
  return grid;
}

std::size_t row_stride_bytes(int width) { return (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4; }

std::vector<std::uint8_t> bmp_bytes(const IndexGrid& grid, const BmpOptions& options) {
  const std::size_t stride = row_stride_bytes(grid.width);
  const std::size_t image_bytes = stride * grid.height;
  const std::uint32_t file_bytes = static_cast<std::uint32_t>(pixel_data_offset + image_bytes);

  std::vector<std::uint8_t> out;
  out.reserve(file_bytes);
  // File header.
  put16(out, options.signature.value_or(0x4D42));
  put32(out, file_bytes);
  put16(out, 0);
  put16(out, 0);
  put32(out, options.pixel_offset.value_or(static_cast<std::uint32_t>(pixel_data_offset)));
  // Information header.
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(grid.width));
  const std::int32_t height = options.order == RowOrder::top_down ? -grid.height : grid.height;
  put32(out, static_cast<std::uint32_t>(height));
  put16(out, 1);
  put16(out, options.bit_count.value_or(4));
  put32(out, options.compression.value_or(0));
  put32(out, options.zero_size_fields ? 0 : static_cast<std::uint32_t>(image_bytes));
  put32(out, 2835);  // 72 dots per inch
  put32(out, 2835);
  put32(out, options.zero_size_fields ? 0 : 16);
  put32(out, 0);
  // Colour table, blue-green-red-zero: the colours the indexes show as on the screen.
  for (std::int8_t ega : fixed_display_palette.colors) {
    const pc::Rgb rgb = pc::ega_to_rgb(static_cast<std::uint8_t>(ega));
    out.insert(out.end(), {rgb.b, rgb.g, rgb.r, 0});
  }
  // Pixel rows, high nibble first, each padded with zeros to the stride.
  for (int r = 0; r < grid.height; ++r) {
    const int y = options.order == RowOrder::top_down ? r : grid.height - 1 - r;
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < grid.width; ++x) row[x / 2] |= std::uint8_t(grid.at(x, y) << (x % 2 == 0 ? 4 : 0));
    out.insert(out.end(), row.begin(), row.end());
  }
  if (options.truncate_to_bytes && *options.truncate_to_bytes < out.size()) out.resize(*options.truncate_to_bytes);
  return out;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write test file " + path.string());
}

}  // namespace test_bmp
