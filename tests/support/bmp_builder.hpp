#pragma once
// Writes BMP files for tests from a grid of colour indexes: pixprep's writer makes the file,
// of any width and height, stored bottom-up or top-down; header fields are then overwritten,
// or the file cut short, to make bad files.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "pixprep/writing/bmp_writer.hpp"

namespace test_bmp {

// Colour indexes 0..15, row by row from the top of the picture.
struct IndexGrid {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> index;

  std::uint8_t at(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
  // A grid whose index at (x, y) is pattern(x, y) & 15.
  static IndexGrid of(int width, int height, const std::function<int(int x, int y)>& pattern);
};

enum class RowOrder : bool { bottom_up, top_down };

struct BmpOptions {
  RowOrder order = RowOrder::bottom_up;
  std::optional<std::uint16_t> bit_count;  // written in the header; the pixels stay 4-bit
  std::optional<std::uint32_t> compression;
  std::optional<std::uint32_t> pixel_offset;     // bfOffBits
  std::optional<std::uint16_t> signature;        // bfType
  bool zero_size_fields = false;                 // biSizeImage and biClrUsed 0, as many writers leave them
  std::optional<std::size_t> truncate_to_bytes;  // the file cut after this many bytes
};

// Bytes in a row of 4-bit pixels: two pixels a byte, padded to a multiple of 4.
std::size_t row_stride_bytes(int width);
// Where the pixel data starts in files this builder writes: the headers, then 16 colours.
inline constexpr std::size_t pixel_data_offset = pixprep::bmp_pixel_offset;

std::vector<std::uint8_t> bmp_bytes(const IndexGrid& grid, const BmpOptions& options = {});
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace test_bmp
