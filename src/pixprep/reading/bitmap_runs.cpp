/*
 * Decodes run-length pixel data one row per call, from the bottom up. The read position, the pixel
 * position and the end mark live on between calls, so rows must be taken in order from one object.
 */
#include "pixprep/reading/bitmap_runs.hpp"

#include <algorithm>
#include <string>

namespace pixprep {

namespace {

constexpr std::uint8_t escape = 0;
constexpr std::uint8_t end_of_row = 0;
constexpr std::uint8_t end_of_picture = 1;
constexpr std::uint8_t skip = 2;

}  // namespace

BitmapRuns::BitmapRuns(std::span<const std::uint8_t> data, RunLength kind, std::uint32_t width)
    : in_(data), kind_(kind), width_(width) {}

// A pixel past the right edge is dropped but still counted, so its run is read to the end and the
// next pair starts in the right place.
void BitmapRuns::put(std::span<std::uint8_t> indexes, std::uint8_t index) {
  if (x_ < width_) indexes[static_cast<std::size_t>(x_)] = index;
  ++x_;
}

Expected<void> BitmapRuns::next_row(std::span<std::uint8_t> indexes) {
  const std::uint64_t row = rows_given_++;
  std::fill(indexes.begin(), indexes.end(), std::uint8_t{0});
  const auto cut_short = [&](const base::Error& error) {
    return Error{"its run-length pixel data ends in row " + std::to_string(row) + " from the bottom (" + error.reason +
                 ")"};
  };
  // A skip can put row_ ahead of the row asked for. After a skip of 3 up in row 2, rows 3 and 4
  // come back all zero without reading data, and row 5 resumes at the kept x_. Rows after the end
  // mark are zero too.
  while (!finished_ && row_ == row) {
    if (in_.remaining() == 0) return cut_short(Error{"no end-of-picture mark"});
    std::uint8_t count = 0, value = 0;
    if (const auto read = in_.read_fields(count, value); !read.ok()) return cut_short(read.failed());
    if (count != escape) {
      // In RLE4 a count of 5 with value 0x3A gives 3, 10, 3, 10, 3.
      for (std::uint32_t i = 0; i < count; ++i)
        put(indexes, kind_ == RunLength::rle8 ? value : static_cast<std::uint8_t>(i % 2 ? value & 0x0F : value >> 4));
      continue;
    }
    if (value == end_of_row) {
      x_ = 0;
      ++row_;
    } else if (value == end_of_picture) {
      finished_ = true;
    } else if (value == skip) {
      std::uint8_t right = 0, up = 0;
      if (const auto read = in_.read_fields(right, up); !read.ok()) return cut_short(read.failed());
      x_ += right;
      row_ += up;
    } else {
      // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, the last low nibble unused, and then one
      // padding byte.
      const std::size_t bytes = kind_ == RunLength::rle8 ? value : (value + 1u) / 2;
      const auto pixels = in_.bytes(bytes);
      if (!pixels.ok()) return cut_short(pixels.failed());
      for (std::uint32_t i = 0; i < value; ++i) {
        const std::uint8_t byte = pixels.value()[kind_ == RunLength::rle8 ? i : i / 2];
        put(indexes, kind_ == RunLength::rle8 ? byte : static_cast<std::uint8_t>(i % 2 ? byte & 0x0F : byte >> 4));
      }
      // Absolute runs keep the data in whole 16-bit words; the last may be cut off.
      if (bytes % 2 == 1 && in_.remaining() > 0) (void)in_.skip(1);
    }
  }
  return {};
}

}  // namespace pixprep
