// The 4-bit bitmap pixprep writes for pixnab, and the palette bitmaps it reads.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_reader.hpp"
#include "base/byte_writer.hpp"
#include "pixprep/bmp_writer.hpp"
#include "pixprep/rendering/colour_mapping.hpp"
#include "pixprep/palette_bitmap.hpp"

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
  for (auto [width, bytes] : std::array<std::pair<std::uint32_t, std::uint64_t>, 6>{
           {{1, 4}, {8, 4}, {9, 8}, {16, 8}, {17, 12}, {640, 320}}})
    EXPECT_EQ(pixprep::bmp_row_bytes(width), bytes) << "width " << width;
}

TEST(PaletteBitmap, ReadsBackWhatTheWriterWrote) {
  std::vector<std::uint8_t> indexes;
  for (int i = 0; i < 9 * 3; ++i) indexes.push_back(static_cast<std::uint8_t>(i * 7 % 16));
  const auto picture = pixprep::with_display_table(9, 3, indexes);
  const auto read = pixprep::read_palette_bitmap(pixprep::encode_bmp(picture));
  ASSERT_TRUE(read && read->ok()) << (read ? read->error() : "not taken");
  EXPECT_EQ(read->value().width, 9u);
  EXPECT_EQ(read->value().height, 3u);
  EXPECT_EQ(read->value().indexes, indexes);
  EXPECT_EQ(read->value().table, picture.table);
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

TEST(PaletteBitmap, EightBitsWithAShortTableAndTopDownRows) {
  // 2 x 2, top-down: top row white, blue; bottom row black, red.
  const Bytes file = palette_bitmap(2, -2, 8, four_colours, {0, 1, 0, 0, 2, 3, 0, 0}, 4);
  const auto read = pixprep::read_palette_bitmap(file);
  ASSERT_TRUE(read && read->ok()) << (read ? read->error() : "not taken");
  EXPECT_EQ(read->value().indexes, (Bytes{0, 1, 2, 3}));
  EXPECT_EQ(pixprep::remap_to_display(read->value()).indexes, (Bytes{15, 4, 0, 1}));
}

TEST(PaletteBitmap, OneBitPixelsLeftmostInTheHighBit) {
  const Bytes file = palette_bitmap(10, 1, 1, {{0, 0, 0}, {0xFF, 0xFF, 0xFF}}, {0b10110000, 0b01000000, 0, 0}, 0);
  const auto read = pixprep::read_palette_bitmap(file);
  ASSERT_TRUE(read && read->ok()) << (read ? read->error() : "not taken");
  EXPECT_EQ(read->value().indexes, (Bytes{1, 0, 1, 1, 0, 0, 0, 0, 0, 1}));
}

TEST(PaletteBitmap, DecodesRunLengthCompressedPixels) {
  // 5 x 3, bottom row first. RLE8: row 0 a run of two 1s and the absolute 2, 3, 2 (padded
  // to a word); then a move 2 right and 1 up from the start of row 1, one 3 there, the end.
  const Bytes rle8 = {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 2, 1, 1, 3, 0, 1};
  const auto read8 = pixprep::read_palette_bitmap(palette_bitmap(5, 3, 8, four_colours, rle8, 4, 1));
  ASSERT_TRUE(read8 && read8->ok()) << (read8 ? read8->error() : "not taken");
  EXPECT_EQ(read8->value().indexes, (Bytes{0, 0, 3, 0, 0,  //
                                           0, 0, 0, 0, 0,  // skipped pixels are 0
                                           1, 1, 2, 3, 2}));
  // RLE4: a run of 5 alternating 1 and 2, then absolute 3, 0, 3 (two bytes, no pad), end of
  // picture before the second row, which stays 0; a run past the right edge is cut.
  const Bytes rle4 = {5, 0x12, 0, 3, 0x30, 0x30, 0, 0, 12, 0x33, 0, 1};
  const auto read4 = pixprep::read_palette_bitmap(palette_bitmap(9, 3, 4, four_colours, rle4, 4, 2));
  ASSERT_TRUE(read4 && read4->ok()) << (read4 ? read4->error() : "not taken");
  EXPECT_EQ(read4->value().indexes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                           3, 3, 3, 3, 3, 3, 3, 3, 3,  //
                                           1, 2, 1, 2, 1, 3, 0, 3, 0}));
}

TEST(PaletteBitmap, LeavesOtherFilesToTheGeneralDecoder) {
  EXPECT_FALSE(pixprep::read_palette_bitmap(Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(pixprep::read_palette_bitmap(palette_bitmap(1, 1, 24, {}, {1, 2, 3, 0}, 0)));
  EXPECT_FALSE(pixprep::read_palette_bitmap(Bytes{'B', 'M', 0}));
}

TEST(PaletteBitmap, RefusesDamagedPaletteBitmapsWithAReason) {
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
  };
  for (const Case& c : cases) {
    const auto read = pixprep::read_palette_bitmap(c.file);
    ASSERT_TRUE(read) << c.what;
    ASSERT_FALSE(read->ok()) << c.what;
    EXPECT_NE(read->error().find(c.reason_part), std::string::npos) << c.what << ": " << read->error();
  }
}

}  // namespace
