/*
 * Expands run-length coded rows into one index per pixel. decode_bitmap_runs reads byte pairs
 * through a ByteReader and passes pixels, row ends and skips to a Painter, which holds the
 * position and turns the bottom-up order into top-down. The buffer starts out as index 0, so
 * places no pixel reaches need no work.
 */
#include "pixprep/bitmap_runs.hpp"

#include <string>

#include "base/byte_reader.hpp"

namespace pixprep {

namespace {

constexpr std::uint8_t escape = 0;
constexpr std::uint8_t end_of_row = 0;
constexpr std::uint8_t end_of_picture = 1;
constexpr std::uint8_t skip = 2;

// Where the next pixel goes: x along the row, `row` counted from the bottom as stored.
class Painter {
 public:
  Painter(std::uint32_t width, std::uint32_t rows) : width_(width), rows_(rows), indexes_(std::size_t{width} * rows) {}

  void put(std::uint8_t index) {
    // Pixels outside the picture are dropped, but x_ still advances. Stored row 0 of 10 lands in
    // output row 9.
    if (x_ < width_ && row_ < rows_)
      indexes_[static_cast<std::size_t>(rows_ - 1 - row_) * width_ + static_cast<std::size_t>(x_)] = index;
    ++x_;
  }
  void next_row() {
    x_ = 0;
    ++row_;
  }
  void move(std::uint32_t right, std::uint32_t up) {
    x_ += right;
    row_ += up;
  }
  bool done() const { return row_ >= rows_; }
  std::uint64_t row() const { return row_; }
  std::vector<std::uint8_t> take() && { return std::move(indexes_); }

 private:
  std::uint32_t width_, rows_;
  // Wide enough that no run of runs or skips in a file of any length wraps them round.
  std::uint64_t x_ = 0, row_ = 0;
  std::vector<std::uint8_t> indexes_;
};

}  // namespace

Expected<std::vector<std::uint8_t>> decode_bitmap_runs(std::span<const std::uint8_t> data, RunLength kind,
                                                       std::uint32_t width, std::uint32_t rows) {
  base::ByteReader in(data);
  Painter painter(width, rows);
  const auto cut_short = [&](const base::Error& error) {
    return Error{"its run-length pixel data ends in row " + std::to_string(painter.row()) + " from the bottom (" +
                 error.reason + ")"};
  };
  // A last row closed by an end-of-row mark finishes the loop, so a missing end-of-picture mark is
  // then no error.
  while (!painter.done()) {
    if (in.remaining() == 0) return cut_short(Error{"no end-of-picture mark"});
    std::uint8_t count = 0, value = 0;
    if (const auto read = in.read_fields(count, value); !read.ok()) return cut_short(read.failed());
    if (count != escape) {
      // In RLE4 a count of 3 with value 0x5A paints 5, 10, 5.
      for (std::uint32_t i = 0; i < count; ++i)
        painter.put(kind == RunLength::rle8 ? value : static_cast<std::uint8_t>(i % 2 ? value & 0x0F : value >> 4));
      continue;
    }
    if (value == end_of_row) {
      painter.next_row();
    } else if (value == end_of_picture) {
      // Rows not yet reached stay index 0.
      break;
    } else if (value == skip) {
      std::uint8_t right = 0, up = 0;
      if (const auto read = in.read_fields(right, up); !read.ok()) return cut_short(read.failed());
      // Unlike an end of row, a skip upward keeps x and adds to it.
      painter.move(right, up);
    } else {
      // Rounds up for an odd nibble count: an RLE4 run of 5 takes 3 bytes, the low nibble of the
      // third unused, and then one byte of padding.
      const std::size_t bytes = kind == RunLength::rle8 ? value : (value + 1u) / 2;
      const auto pixels = in.bytes(bytes);
      if (!pixels.ok()) return cut_short(pixels.failed());
      for (std::uint32_t i = 0; i < value; ++i) {
        const std::uint8_t byte = pixels.value()[kind == RunLength::rle8 ? i : i / 2];
        painter.put(kind == RunLength::rle8 ? byte : static_cast<std::uint8_t>(i % 2 ? byte & 0x0F : byte >> 4));
      }
      // Absolute runs keep the data in whole 16-bit words; the last may be cut off.
      if (bytes % 2 == 1 && in.remaining() > 0) (void)in.skip(1);
    }
  }
  return std::move(painter).take();
}

}  // namespace pixprep
