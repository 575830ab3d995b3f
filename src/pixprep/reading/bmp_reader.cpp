#include "pixprep/reading/bmp_reader.hpp"

#include <array>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "base/bmp_format.hpp"
#include "base/byte_reader.hpp"
#include "pixprep/reading/bitmap_runs.hpp"

namespace pixprep {

namespace {

constexpr std::uint32_t compression_bit_fields = 3;
constexpr std::uint32_t os2_header_bytes = 12;
constexpr std::uint32_t alpha_header_bytes = 56;  // a header that holds the alpha mask too

Expected<PictureReaderPointer> refused(std::string reason) { return Error{std::move(reason)}; }

// The `count` bytes at `offset` of the file, or why the file does not hold them.
Expected<std::span<const std::uint8_t>> bytes_at(std::span<const std::uint8_t> file, std::uint64_t offset,
                                                 std::uint64_t count) {
  // Checked in 64 bits first: a 32-bit size_t must not wrap an offset or count into range.
  if (offset > file.size() || count > file.size() - offset) return Error{"past the end of the file"};
  return file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

// One channel of a true-colour pixel: where its mask puts it, widened to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  unsigned shift = 0;
  unsigned bits = 0;
  static Channel of(std::uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = static_cast<unsigned>(std::countr_zero(mask));
    c.bits = static_cast<unsigned>(std::popcount(mask));
    return c;
  }
  std::uint8_t value(std::uint32_t pixel, std::uint8_t absent) const {
    if (mask == 0) return absent;
    const std::uint32_t raw = (pixel & mask) >> shift;
    const std::uint32_t top = (bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
    return static_cast<std::uint8_t>((std::uint64_t{raw} * 255 + top / 2) / top);
  }
};

struct Layout {
  std::uint32_t columns = 0, rows = 0, bits = 0, compression = 0;
  bool top_down = false;
  std::vector<Rgb> table;                // palette bitmaps
  std::array<Channel, 4> channels{};     // true-colour ones: red, green, blue, alpha
  std::span<const std::uint8_t> pixels;  // from the pixel data offset on
};

class BmpReader final : public PictureReader {
 public:
  explicit BmpReader(Layout layout)
      : layout_(std::move(layout)), stride_(bmp::row_bytes(layout_.columns, layout_.bits)) {
    if (layout_.compression == bmp::compression_rle8 || layout_.compression == bmp::compression_rle4)
      runs_.emplace(layout_.pixels, layout_.compression == bmp::compression_rle8 ? RunLength::rle8 : RunLength::rle4,
                    layout_.columns);
  }

  Size stored_size() const override { return Size{layout_.columns, layout_.rows}; }
  // Run-length data comes from the bottom row up; uncompressed rows are read in any order.
  Orientation orientation() const override { return runs_ ? Orientation::flipped : Orientation::upright; }
  std::span<const Rgb> colour_table() const override { return layout_.table; }

  Expected<void> read_row(std::span<Rgba> row) override {
    // The row's indexes are only made room for once a row is read: a header's width is
    // checked against the limits first, so a small file claiming a huge one takes nothing.
    if (layout_.bits <= 8 && indexes_.size() != layout_.columns) indexes_.resize(layout_.columns);
    const std::uint32_t y = next_row_++;
    if (runs_) {
      if (const auto decoded = runs_->next_row(indexes_); !decoded.ok()) return decoded;
      return colours_of(indexes_, layout_.rows - 1 - y, row);
    }
    const std::uint32_t stored = layout_.top_down ? y : layout_.rows - 1 - y;
    const auto bytes =
        layout_.pixels.subspan(static_cast<std::size_t>(stride_ * stored), static_cast<std::size_t>(stride_));
    if (layout_.bits <= 8) {
      const std::uint32_t per_byte = 8 / layout_.bits;
      const std::uint32_t mask = (1u << layout_.bits) - 1;
      for (std::uint32_t x = 0; x < layout_.columns; ++x) {
        const std::uint32_t shift = 8 - layout_.bits * (x % per_byte + 1);
        indexes_[x] = static_cast<std::uint8_t>((bytes[x / per_byte] >> shift) & mask);
      }
      return colours_of(indexes_, y, row);
    }
    const std::uint32_t pixel_bytes = layout_.bits / 8;
    base::ByteReader in(bytes);
    for (std::uint32_t x = 0; x < layout_.columns; ++x) {
      std::uint32_t pixel = 0;
      if (pixel_bytes == 2) pixel = in.u16().value();
      if (pixel_bytes == 3) pixel = in.u16().value() | std::uint32_t{in.u8().value()} << 16;
      if (pixel_bytes == 4) pixel = in.u32().value();
      const auto& c = layout_.channels;
      row[x] = Rgba{c[0].value(pixel, 0), c[1].value(pixel, 0), c[2].value(pixel, 0), c[3].value(pixel, 255)};
    }
    return {};
  }

 private:
  // A palette row's colours; `y` counts from the top, for the message.
  Expected<void> colours_of(std::span<const std::uint8_t> indexes, std::uint32_t y, std::span<Rgba> row) const {
    for (std::uint32_t x = 0; x < layout_.columns; ++x) {
      if (indexes[x] >= layout_.table.size())
        return Error{"pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
                     std::to_string(indexes[x]) + ", past its colour table of " + std::to_string(layout_.table.size()) +
                     " entries"};
      const Rgb colour = layout_.table[indexes[x]];
      row[x] = Rgba{colour.r, colour.g, colour.b, 255};
    }
    return {};
  }

  Layout layout_;
  std::uint64_t stride_;
  std::vector<std::uint8_t> indexes_;
  std::optional<BitmapRuns> runs_;
  std::uint32_t next_row_ = 0;
};

// The pixels of an uncompressed bitmap at `pixel_offset`, or why the file does not hold them.
Expected<void> place_pixels(std::span<const std::uint8_t> file, std::uint32_t pixel_offset, Layout& layout) {
  const std::uint64_t pixel_bytes = bmp::row_bytes(layout.columns, layout.bits) * layout.rows;
  const auto pixels = bytes_at(file, pixel_offset, pixel_bytes);
  if (!pixels.ok())
    return Error{"its pixel data (" + std::to_string(pixel_bytes) + " bytes at offset " + std::to_string(pixel_offset) +
                 ") runs past the end of the file"};
  layout.pixels = *pixels;
  return {};
}

// The OS/2 bitmap of old: a 12-byte header of 16-bit width, height, planes and bit count,
// rows from the bottom, never compressed, a colour table of 3-byte entries (blue, green,
// red) for every value its bits can hold.
Expected<PictureReaderPointer> open_os2_bitmap(std::span<const std::uint8_t> file, base::ByteReader& header,
                                               std::uint32_t pixel_offset) {
  std::uint16_t width = 0, height = 0, planes = 0, bits = 0;
  if (!header.read_fields(width, height, planes, bits).ok()) return refused("the BMP file ends inside its header");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
    return refused("its " + std::to_string(bits) + " bits a pixel are not a BMP depth pixprep reads");
  if (width == 0 || height == 0)
    return refused("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture");
  Layout layout;
  layout.columns = width;
  layout.rows = height;
  layout.bits = bits;
  if (bits <= 8) {
    constexpr std::uint32_t entry_bytes = 3;
    const std::uint32_t entries = 1u << bits;
    const auto table_bytes = bytes_at(file, header.position(), std::uint64_t{entries} * entry_bytes);
    if (!table_bytes.ok())
      return refused("its colour table of " + std::to_string(entries) + " entries runs past the end of the file");
    base::ByteReader table_in(*table_bytes);
    layout.table.resize(entries);
    for (Rgb& colour : layout.table) {
      std::uint8_t blue = 0, green = 0, red = 0;
      (void)table_in.read_fields(blue, green, red);  // the table's bytes hold every entry
      colour = Rgb{red, green, blue};
    }
  } else {
    layout.channels = {Channel::of(0xFF0000), Channel::of(0x00FF00), Channel::of(0x0000FF), Channel::of(0)};
  }
  if (const auto placed = place_pixels(file, pixel_offset, layout); !placed.ok()) return placed.failed();
  return PictureReaderPointer(std::make_unique<BmpReader>(std::move(layout)));
}

}  // namespace

bool looks_like_bmp(std::span<const std::uint8_t> file) { return file.size() >= 2 && file[0] == 'B' && file[1] == 'M'; }

Expected<PictureReaderPointer> open_bmp(std::span<const std::uint8_t> file) {
  std::uint16_t signature = 0, reserved_1 = 0, reserved_2 = 0, planes = 0, bit_count = 0;
  std::uint32_t file_size = 0, pixel_offset = 0, info_bytes = 0, width_field = 0, height_field = 0, compression = 0,
                image_size = 0, x_resolution = 0, y_resolution = 0, colours_used = 0, colours_important = 0;
  base::ByteReader header(file);
  if (!header.read_fields(signature, file_size, reserved_1, reserved_2, pixel_offset, info_bytes).ok() ||
      signature != bmp::signature)
    return refused("the BMP file ends inside its header");
  if (info_bytes == os2_header_bytes) return open_os2_bitmap(file, header, pixel_offset);
  if (info_bytes < bmp::info_header_bytes)
    return refused("its information header of " + std::to_string(info_bytes) + " bytes is not one of a BMP file");
  if (!header
           .read_fields(width_field, height_field, planes, bit_count, compression, image_size, x_resolution,
                        y_resolution, colours_used, colours_important)
           .ok())
    return refused("the BMP file ends inside its header");

  Layout layout;
  layout.bits = bit_count;
  layout.compression = compression;
  const std::uint32_t bits = bit_count;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return refused("its " + std::to_string(bits) + " bits a pixel are not a BMP depth pixprep reads");
  const bool palette = bits <= 8;
  const bool runs = compression == bmp::compression_rle8 || compression == bmp::compression_rle4;
  if (compression != bmp::compression_none && !runs && compression != compression_bit_fields)
    return refused("its compression method " + std::to_string(compression) + " is not supported");
  if ((compression == bmp::compression_rle8 && bits != 8) || (compression == bmp::compression_rle4 && bits != 4))
    return refused("its run-length compression " + std::string(compression == bmp::compression_rle8 ? "RLE8" : "RLE4") +
                   " does not go with " + std::to_string(bits) + " bits a pixel");
  if (compression == compression_bit_fields && bits != 16 && bits != 32)
    return refused("its bit-field masks do not go with " + std::to_string(bits) + " bits a pixel");

  const auto width = static_cast<std::int32_t>(width_field);
  const auto height = static_cast<std::int32_t>(height_field);
  if (width <= 0 || height == 0 || height == INT32_MIN)
    return refused("its size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture");
  layout.top_down = height < 0;
  if (layout.top_down && runs) return refused("it is stored top-down, which a run-length compressed bitmap cannot be");
  layout.rows = static_cast<std::uint32_t>(layout.top_down ? -std::int64_t{height} : height);
  layout.columns = static_cast<std::uint32_t>(width);

  const std::uint64_t after_header = std::uint64_t{bmp::file_header_bytes} + info_bytes;
  if (palette) {
    const std::uint32_t table_capacity = 1u << bits;
    std::uint32_t entries = colours_used;
    if (entries == 0 || entries > table_capacity) entries = table_capacity;
    const auto table_bytes = bytes_at(file, after_header, std::uint64_t{entries} * bmp::colour_entry_bytes);
    if (!table_bytes.ok())
      return refused("its colour table of " + std::to_string(entries) + " entries runs past the end of the file");
    base::ByteReader table_in(*table_bytes);
    layout.table.resize(entries);
    for (Rgb& colour : layout.table) {
      std::uint8_t blue = 0, green = 0, red = 0, unused = 0;
      (void)table_in.read_fields(blue, green, red, unused);  // the table's bytes hold every entry
      colour = Rgb{red, green, blue};
    }
  } else {
    std::array<std::uint32_t, 4> masks{};
    if (compression == compression_bit_fields) {
      // The masks: inside a longer header, or right after the 40-byte one.
      const std::uint64_t count = info_bytes >= alpha_header_bytes ? 4 : 3;
      const auto mask_bytes = bytes_at(file, std::uint64_t{bmp::headers_bytes}, count * 4);
      if (!mask_bytes.ok()) return refused("its bit-field masks run past the end of the file");
      base::ByteReader masks_in(*mask_bytes);
      for (std::uint64_t i = 0; i < count; ++i) masks[i] = masks_in.u32().value();
    } else if (bits == 16) {
      masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else {
      // Without masks the fourth byte of a 32-bit pixel is unused: opaque, as viewers show it.
      masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
    }
    if (bits == 16)
      for (std::uint32_t& mask : masks) mask &= 0xFFFF;
    for (std::size_t i = 0; i < masks.size(); ++i) layout.channels[i] = Channel::of(masks[i]);
  }

  if (runs) {
    // Runs have no length of their own to check first: the data is all that follows the offset.
    if (pixel_offset > file.size())
      return refused("its pixel data offset " + std::to_string(pixel_offset) + " lies past the end of the file");
    layout.pixels = file.subspan(pixel_offset);
  } else if (const auto placed = place_pixels(file, pixel_offset, layout); !placed.ok()) {
    return placed.failed();
  }
  return PictureReaderPointer(std::make_unique<BmpReader>(std::move(layout)));
}

}  // namespace pixprep
