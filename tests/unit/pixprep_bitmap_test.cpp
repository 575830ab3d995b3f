// The 4-bit bitmap pixprep writes for pixnab, and the bitmaps of any depth it reads.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.hpp"
#include "base/byte_writer.hpp"
#include "pixprep/conversion.hpp"
#include "pixprep/reading/bmp_reader.hpp"
#include "pixprep/rendering/colour_mapping.hpp"
#include "pixprep/writing/bmp_writer.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A little-endian field at a known offset of a file long enough to hold it.
std::uint32_t le32(const Bytes& b, std::size_t at) { return base::ByteReader(std::span(b).subspan(at)).u32().value(); }
std::uint32_t le16(const Bytes& b, std::size_t at) { return base::ByteReader(std::span(b).subspan(at)).u16().value(); }

TEST(BmpWriter, WritesTheHeaderTableAndPaddedBottomUpRows) {
  // 3 x 2: top row 1 2 3, bottom row 15 0 9; a row is 2 bytes, padded to 4.
  const auto picture = pixprep::with_display_table(3, 2, {1, 2, 3, 15, 0, 9});
  const Bytes file = pixprep::encode_bmp(picture);
  ASSERT_EQ(file.size(), 118u + 2 * 4);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(le32(file, 2), file.size());
  EXPECT_EQ(le32(file, 6), 0u);
  EXPECT_EQ(le32(file, 10), 118u);
  EXPECT_EQ(le32(file, 14), 40u);
  EXPECT_EQ(le32(file, 18), 3u);
  EXPECT_EQ(le32(file, 22), 2u);  // positive: bottom-up
  EXPECT_EQ(le16(file, 26), 1u);
  EXPECT_EQ(le16(file, 28), 4u);
  EXPECT_EQ(le32(file, 30), 0u);
  EXPECT_EQ(le32(file, 34), 8u);
  EXPECT_EQ(le32(file, 46), 16u);
  // Table entries are blue, green, red, 0: brown (index 3) is AA 55 00, light blue 55 55 FF.
  EXPECT_EQ(Bytes(file.begin() + 54 + 3 * 4, file.begin() + 54 + 4 * 4), (Bytes{0x00, 0x55, 0xAA, 0}));
  EXPECT_EQ(Bytes(file.begin() + 54 + 12 * 4, file.begin() + 54 + 13 * 4), (Bytes{0xFF, 0x55, 0x55, 0}));
  EXPECT_EQ(Bytes(file.begin() + 118, file.end()), (Bytes{0xF0, 0x90, 0, 0, 0x12, 0x30, 0, 0}));
}

TEST(BmpWriter, RowBytesArePaddedToFour) {
  // clang-format off
  for (auto [width, bytes] : std::array<std::pair<std::uint32_t, std::uint64_t>, 6>{
           {{1, 4}, {8, 4}, {9, 8}, {16, 8}, {17, 12}, {640, 320}}})
    // clang-format on
    EXPECT_EQ(pixprep::bmp_row_bytes(width), bytes) << "width " << width;
}

// The bitmap's pixels upright, as the conversion reads them, or why it refuses the file.
base::Expected<pixprep::RgbImage> read_bitmap(const Bytes& file) {
  auto reader = pixprep::open_bmp(file);
  if (!reader.ok()) return reader.failed();
  return pixprep::read_picture(*reader.value(), {});
}

// The colours of indexes through a table.
std::vector<pixprep::Rgb> colours_of(const Bytes& indexes, const std::vector<pixprep::Rgb>& table) {
  std::vector<pixprep::Rgb> colours;
  for (const std::uint8_t i : indexes) colours.push_back(table[i]);
  return colours;
}

TEST(BmpReader, ReadsBackWhatTheWriterWrote) {
  std::vector<std::uint8_t> indexes;
  for (int i = 0; i < 9 * 3; ++i) indexes.push_back(static_cast<std::uint8_t>(i * 7 % 16));
  const auto picture = pixprep::with_display_table(9, 3, indexes);
  const auto read = read_bitmap(pixprep::encode_bmp(picture));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->width, 9u);
  EXPECT_EQ(read->height, 3u);
  EXPECT_EQ(read->pixels, colours_of(indexes, picture.table));
}

// A palette bitmap's bytes: header, table of `table.size()` entries, rows as given.
Bytes palette_bitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, std::vector<pixprep::Rgb> table,
                     Bytes rows, std::uint32_t colours_used, std::uint32_t compression = 0,
                     std::optional<std::uint32_t> pixel_offset = std::nullopt) {
  const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(table.size());
  base::ByteWriter b;
  b.u8('B').u8('M').u32(offset + static_cast<std::uint32_t>(rows.size())).u32(0).u32(pixel_offset.value_or(offset));
  b.u32(40).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)).u16(1).u16(bits);
  b.u32(compression).u32(static_cast<std::uint32_t>(rows.size())).u32(0).u32(0).u32(colours_used).u32(0);
  for (auto c : table) b.u8(c.b).u8(c.g).u8(c.r).u8(0);
  return b.bytes(rows).take();
}

const std::vector<pixprep::Rgb> four_colours = {{0xFF, 0xFF, 0xFF}, {0, 0, 0xAA}, {0, 0, 0}, {0xAA, 0, 0}};

TEST(BmpReader, EightBitsWithAShortTableAndTopDownRows) {
  // 2 x 2, top-down: top row white, blue; bottom row black, red.
  const Bytes file = palette_bitmap(2, -2, 8, four_colours, {0, 1, 0, 0, 2, 3, 0, 0}, 4);
  const auto read = read_bitmap(file);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->pixels, colours_of({0, 1, 2, 3}, four_colours));
  pixprep::ConversionOptions nearest;
  nearest.dithering = pixprep::Dithering::none;
  const auto display = pixprep::convert_picture(file, nearest);
  ASSERT_TRUE(display.ok()) << display.error();
  EXPECT_EQ(display->indexes, (Bytes{15, 4, 0, 1}));
}

TEST(BmpReader, OneBitPixelsLeftmostInTheHighBit) {
  const std::vector<pixprep::Rgb> two = {{0, 0, 0}, {0xFF, 0xFF, 0xFF}};
  const Bytes file = palette_bitmap(10, 1, 1, two, {0b10110000, 0b01000000, 0, 0}, 0);
  const auto read = read_bitmap(file);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->pixels, colours_of({1, 0, 1, 1, 0, 0, 0, 0, 0, 1}, two));
}

// A true-colour bitmap's bytes: the 40-byte header, the masks if given, rows as given.
Bytes true_colour_bitmap(std::int32_t width, std::int32_t height, std::uint16_t bits, Bytes rows,
                         std::vector<std::uint32_t> masks = {}) {
  const std::uint32_t offset = 54 + 4 * static_cast<std::uint32_t>(masks.size());
  base::ByteWriter b;
  b.u8('B').u8('M').u32(offset + static_cast<std::uint32_t>(rows.size())).u32(0).u32(offset);
  b.u32(masks.size() == 4 ? 56 : 40).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height));
  b.u16(1)
      .u16(bits)
      .u32(masks.empty() ? 0 : 3)
      .u32(static_cast<std::uint32_t>(rows.size()))
      .u32(0)
      .u32(0)
      .u32(0)
      .u32(0);
  for (const std::uint32_t mask : masks) b.u32(mask);
  return b.bytes(rows).take();
}

TEST(BmpReader, TrueColourDepthsAndMasks) {
  using pixprep::Rgb;
  struct Case {
    const char* what;
    Bytes file;
    std::vector<Rgb> pixels;  // from the top
  };
  const Case cases[] = {
      // Bottom row first: blue, green, red bytes, rows padded to 4.
      {"24 bits",
       true_colour_bitmap(2, 2, 24, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0x10, 0x20, 0x30, 0, 0}),
       {{0xFF, 0, 0}, {0x30, 0x20, 0x10}, {0, 0, 0xFF}, {0, 0xFF, 0}}},
      {"32 bits, the fourth byte unused", true_colour_bitmap(1, 1, 32, {0x33, 0x22, 0x11, 0x00}), {{0x11, 0x22, 0x33}}},
      // 5-5-5: 0x7C00 is full red; 0x03E0 full green.
      {"16 bits, 5-5-5", true_colour_bitmap(2, 1, 16, {0x00, 0x7C, 0xE0, 0x03}), {{0xFF, 0, 0}, {0, 0xFF, 0}}},
      // 5-6-5 by its masks: 0x07E0 is full green, 0x001F full blue.
      // clang-format off
      {"16 bits, 5-6-5 masks", true_colour_bitmap(2, 1, 16, {0xE0, 0x07, 0x1F, 0x00}, {0xF800, 0x07E0, 0x001F}),
       // clang-format on
       {{0, 0xFF, 0}, {0, 0, 0xFF}}},
      // Opacity by its mask: a transparent pixel over black.
      {"32 bits with alpha",
       true_colour_bitmap(2, 1, 32, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
                          {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}),
       {{0xFF, 0xFF, 0xFF}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    const auto read = read_bitmap(c.file);
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.error();
    EXPECT_EQ(read->pixels, c.pixels) << c.what;
  }
}

TEST(BmpReader, ReadsTheOldOs2Bitmap) {
  // 3 x 2, 4 bits a pixel: the 12-byte header, sixteen 3-byte entries (blue, green, red), the
  // bottom row first, rows padded to 4 bytes.
  base::ByteWriter b;
  b.u8('B').u8('M').u32(26 + 48 + 8).u32(0).u32(26 + 48);
  b.u32(12).u16(3).u16(2).u16(1).u16(4);
  for (int i = 0; i < 16; ++i)
    b.u8(static_cast<std::uint8_t>(i)).u8(static_cast<std::uint8_t>(i * 2)).u8(static_cast<std::uint8_t>(i * 3));
  b.u8(0x12).u8(0x30).u8(0).u8(0).u8(0xF0).u8(0x50).u8(0).u8(0);
  const auto read = read_bitmap(b.take());
  ASSERT_TRUE(read.ok()) << read.error();
  using pixprep::Rgb;
  EXPECT_EQ(read->pixels, (std::vector<Rgb>{{45, 30, 15}, {0, 0, 0}, {15, 10, 5}, {3, 2, 1}, {6, 4, 2}, {9, 6, 3}}));
}

TEST(BmpReader, DecodesRunLengthCompressedPixels) {
  // 5 x 3, bottom row first. RLE8: row 0 a run of two 1s and the absolute 2, 3, 2 (padded
  // to a word); then a move 2 right and 1 up from the start of row 1, one 3 there, the end.
  const Bytes rle8 = {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 1, 1, 3, 0, 1};
  const auto read8 = read_bitmap(palette_bitmap(5, 3, 8, four_colours, rle8, 4, 1));
  ASSERT_TRUE(read8.ok()) << read8.error();
  EXPECT_EQ(read8->pixels, colours_of({0, 0, 3, 0, 0,  //
                                       0, 0, 0, 0, 0,  // skipped pixels are 0
                                       1, 1, 2, 3, 2},
                                      four_colours));
  // RLE4: a run of 5 alternating 1 and 2, then absolute 3, 0, 3 (two bytes, no pad), end of
  // picture before the second row, which stays 0; a run past the right edge is cut.
  const Bytes rle4 = {5, 0x12, 0, 3, 0x30, 0x30, 0, 0, 12, 0x33, 0, 1};
  const auto read4 = read_bitmap(palette_bitmap(9, 3, 4, four_colours, rle4, 4, 2));
  ASSERT_TRUE(read4.ok()) << read4.error();
  EXPECT_EQ(read4->pixels, colours_of({0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                       3, 3, 3, 3, 3, 3, 3, 3, 3,  //
                                       1, 2, 1, 2, 1, 3, 0, 3, 0},
                                      four_colours));
}

TEST(BmpReader, RefusesDamagedBitmapsWithAReason) {
  struct Case {
    const char* what;
    Bytes file;
    const char* reason_part;
  };
  Bytes truncated_table = palette_bitmap(2, 1, 4, four_colours, {}, 4);
  truncated_table.resize(54 + 6);
  const Case cases[] = {
      {"pixel past the table", palette_bitmap(2, 1, 4, four_colours, {0x05, 0, 0, 0}, 4), "past its colour table"},
      {"rows cut short", palette_bitmap(9, 2, 4, four_colours, {0, 0, 0, 0, 0}, 4), "runs past the end"},
      {"table cut short", truncated_table, "colour table of 4 entries"},
      {"run-length data cut short", palette_bitmap(4, 2, 4, four_colours, {4, 0x12, 0, 0}, 4, 2), "ends in row 1"},
      {"run-length data cut in a pair", palette_bitmap(4, 1, 8, four_colours, {4}, 4, 1), "ends in row 0"},
      {"run-length absolute run cut", palette_bitmap(4, 1, 8, four_colours, {0, 4, 1, 2}, 4, 1), "ends in row 0"},
      {"run-length index past the table", palette_bitmap(2, 1, 8, four_colours, {2, 7, 0, 1}, 4, 1),
       "past its colour table"},
      {"RLE8 with 4 bits", palette_bitmap(2, 1, 4, four_colours, {0, 1}, 4, 1), "does not go with 4 bits"},
      {"run-length top-down", palette_bitmap(2, -1, 8, four_colours, {0, 1}, 4, 1), "top-down"},
      {"pixel offset past the end", palette_bitmap(2, 1, 4, four_colours, {}, 4, 0, 4000),
       "at offset 4000) runs past the end"},
      {"run-length offset past the end", palette_bitmap(2, 1, 8, four_colours, {0, 1}, 4, 1, 4000),
       "offset 4000 lies past the end"},
      {"zero width", palette_bitmap(0, 1, 4, four_colours, {}, 4), "not a picture"},
      {"zero height", palette_bitmap(2, 0, 4, four_colours, {}, 4), "not a picture"},
      {"header cut short", Bytes{'B', 'M', 0}, "ends inside its header"},
      {"OS/2 header cut short", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 1, 0},
       "ends inside its header"},
      {"2 bits a pixel", palette_bitmap(2, 1, 2, four_colours, {0, 0, 0, 0}, 4), "2 bits a pixel"},
      {"24-bit rows cut short", true_colour_bitmap(2, 2, 24, {1, 2, 3}), "runs past the end"},
      {"masks with 24 bits", true_colour_bitmap(1, 1, 24, {0, 0, 0, 0}, {0xFF, 0xFF00, 0xFF0000}),
       "masks do not go with 24 bits"},
  };
  for (const Case& c : cases) {
    const auto read = read_bitmap(c.file);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_NE(read.error().find(c.reason_part), std::string::npos) << c.what << ": " << read.error();
  }
}

}  // namespace
