// Every input that ever broke a reader, and the nastiest hand-made edge cases of the seed
// corpora, run through the fuzz targets' own entry points (support/fuzz_inputs.hpp): the clip
// reader, the viewer and pixprep's clip commands, the converter's header checks and drawing
// pass, putimage, and pixprep's picture readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_writer.hpp"
#include "graphics/clip_file.hpp"
#include "support/fuzz_inputs.hpp"
#include "support/picture_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An input as its first bytes, written out, then `fill` up to `size` bytes in all: big inputs
// that only their headers tell apart stay short to write down.
struct Input {
  const char* name;
  std::span<const std::uint8_t> head;
  std::size_t size;
  std::uint8_t fill = 0;

  Bytes bytes() const {
    Bytes b(head.begin(), head.end());
    b.resize(std::max(size, head.size()), fill);
    b.resize(size);
    return b;
  }
};

// ---- Clip files: the length L, then L bytes (block header: width - 1, height - 1).

constexpr std::uint8_t clip_empty[] = {0};  // taken with size 0
constexpr std::uint8_t clip_one_pixel[] = {0x0A, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x80, 0x00, 0xEE, 0xEE};
constexpr std::uint8_t clip_worked_example[] = {0x16, 0x00, 0x00, 0x00, 0x09, 0x00, 0x01, 0x00, 0xFF,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x00,
                                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t clip_length_cut[] = {0x16, 0x00, 0x00};
constexpr std::uint8_t clip_length_zero[] = {0, 0, 0, 0};
constexpr std::uint8_t clip_length_below_header[] = {3, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t clip_length_past_end[] = {0x0A, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0};
// L = 65,535 with a block of 8 x 16,382: 65,532 bytes, the largest the limit lets through.
constexpr std::uint8_t clip_largest_block[] = {0xFF, 0xFF, 0, 0, 0x07, 0x00, 0xFD, 0x3F};
// L = 65,535 with a block of 8 x 16,383: 65,536 bytes, one row more than L holds.
constexpr std::uint8_t clip_block_over_length[] = {0xFF, 0xFF, 0, 0, 0x07, 0x00, 0xFE, 0x3F};
constexpr std::uint8_t clip_length_65536[] = {0x00, 0x00, 0x01, 0x00, 0, 0, 0, 0};
constexpr std::uint8_t clip_length_all_ones[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
// Widths of 65,535 and 65,536 in one row: 32,772 bytes, inside L, far wider than any screen.
constexpr std::uint8_t clip_width_65535[] = {0x06, 0x80, 0, 0, 0xFE, 0xFF, 0x00, 0x00};
constexpr std::uint8_t clip_width_65536[] = {0x06, 0x80, 0, 0, 0xFF, 0xFF, 0x00, 0x00};
// Heights of 65,535 and 65,536 need 262,144 bytes and more: past any L.
constexpr std::uint8_t clip_height_65535[] = {0xFF, 0xFF, 0, 0, 0x00, 0x00, 0xFE, 0xFF};
constexpr std::uint8_t clip_largest_header[] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
// One column and 480 rows: taller than the 640 x 480 screen by nothing, drawn whole.
constexpr std::uint8_t clip_full_height[] = {0x86, 0x07, 0, 0, 0x00, 0x00, 0xDF, 0x01};
static_assert(sizeof clip_one_pixel == 14 && sizeof clip_worked_example == 26 && sizeof clip_length_cut == 3);
static_assert(sizeof clip_length_zero == 4 && sizeof clip_length_below_header == 7 &&
              sizeof clip_length_past_end == 13);
static_assert(sizeof clip_largest_block == 8 && sizeof clip_block_over_length == 8 && sizeof clip_length_65536 == 8);
static_assert(sizeof clip_length_all_ones == 8 && sizeof clip_width_65535 == 8 && sizeof clip_width_65536 == 8);
static_assert(sizeof clip_height_65535 == 8 && sizeof clip_largest_header == 8 && sizeof clip_full_height == 8);

struct ClipCase {
  Input input;
  bool sound;  // parse_clip accepts it and the viewer shows it
};

const ClipCase clip_cases[] = {
    {{"empty file", clip_empty, 0}, false},
    {{"1 x 1 clip", clip_one_pixel, 14}, true},
    {{"the worked example, 10 x 2", clip_worked_example, 26}, true},
    {{"worked example cut inside its block", clip_worked_example, 25}, false},
    {{"worked example cut inside its header", clip_worked_example, 6}, false},
    {{"length cut short", clip_length_cut, 3}, false},
    {{"L = 0", clip_length_zero, 4}, false},
    {{"L below a block header", clip_length_below_header, 7}, false},
    {{"L past the end of the file", clip_length_past_end, 13}, false},
    {{"L = 65535, block of 65532 bytes", clip_largest_block, 4 + 65535, 0x5A}, true},
    {{"L = 65535, block of 65536 bytes", clip_block_over_length, 4 + 65535, 0x5A}, false},
    {{"L = 65536", clip_length_65536, 4 + 65536}, false},
    {{"L = 2^32 - 1", clip_length_all_ones, 4 + 70000}, false},
    {{"width 65535", clip_width_65535, 4 + 32774, 0xFF}, true},
    {{"width 65536", clip_width_65536, 4 + 32774, 0xFF}, true},
    {{"height 65535", clip_height_65535, 4 + 65535}, false},
    {{"width and height 65536", clip_largest_header, 4 + 65535}, false},
    {{"1 x 480, the full screen height", clip_full_height, 4 + 1926, 0xA5}, true},
};

TEST(FuzzRegressions, Clips) {
  for (const ClipCase& c : clip_cases) {
    SCOPED_TRACE(c.input.name);
    const Bytes file = c.input.bytes();
    EXPECT_EQ(clip::parse_clip(file).ok(), c.sound);
    const base::Expected<void> shown = fuzz_inputs::run_clip(file);
    EXPECT_TRUE(shown.ok()) << shown.error();
    const base::Expected<void> converted = fuzz_inputs::run_clip_commands(file);
    EXPECT_TRUE(converted.ok()) << converted.error();
  }
}

// ---- Bitmaps: a sound 8 x 2, 4-bit bitmap with no colour table, and bent copies of it.

constexpr std::uint8_t sound_bitmap[] = {
    'B', 'M', 62, 0, 0, 0, 0,    0,    0,    0,    54,   0,    0,    0,  // file header: size 62, pixels at 54
    40,  0,   0,  0, 8, 0, 0,    0,    2,    0,    0,    0,              // information header: 8 x 2
    1,   0,   4,  0, 0, 0, 0,    0,                                      // 1 plane, 4 bits, no compression
    8,   0,   0,  0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0,
    0,   0,   0,  0, 0, 0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,  // bottom row, then top row
};
static_assert(sizeof sound_bitmap == 62);

// The sound bitmap with one little-endian field replaced, then cut to `size` bytes.
struct BitmapCase {
  const char* name;
  std::size_t field_offset;
  std::size_t field_bytes;  // 0: nothing replaced
  std::uint32_t value;
  std::size_t size = sizeof sound_bitmap;

  // A second field replaced as well.
  std::size_t second_offset = 0;
  std::uint32_t second_value = 0;

  Bytes bytes() const {
    Bytes b(std::begin(sound_bitmap), std::end(sound_bitmap));
    if (field_bytes == 2)
      base::store_little_endian(std::span(b).subspan(field_offset).first<2>(), static_cast<std::uint16_t>(value));
    if (field_bytes == 4) base::store_little_endian(std::span(b).subspan(field_offset).first<4>(), value);
    if (second_offset != 0) base::store_little_endian(std::span(b).subspan(second_offset).first<4>(), second_value);
    b.resize(size);
    return b;
  }
};

constexpr std::size_t signature = 0, pixel_offset = 10, width = 18, height = 22, bit_count = 28, compression = 30;

const BitmapCase bitmap_cases[] = {
    {"sound 8 x 2", 0, 0, 0},
    {"empty file", 0, 0, 0, 0},
    {"signature only", 0, 0, 0, 2},
    {"file header only", 0, 0, 0, 14},
    {"one byte short of the headers", 0, 0, 0, 53},
    {"headers only, pixels at the end", 0, 0, 0, 54},
    {"pixel data cut in its first row", 0, 0, 0, 57},
    {"no BM signature", signature, 2, 'B' | ('A' << 8)},
    {"bit count 8", bit_count, 2, 8},
    {"bit count 0", bit_count, 2, 0},
    {"bit count 4 with compression 2", compression, 4, 2},
    {"bit count 4 with compression 1", compression, 4, 1},
    {"pixel offset one past the end", pixel_offset, 4, 63},
    {"pixel offset 2^32 - 1", pixel_offset, 4, 0xFFFFFFFF},
    {"pixel offset 0, inside the headers", pixel_offset, 4, 0},
    {"width 0", width, 4, 0},
    {"height 0", height, 4, 0},
    {"width 7, odd", width, 4, 7},
    {"width 641, rows past the screen", width, 4, 641},
    {"width 0x7FFFFFFF", width, 4, 0x7FFFFFFF},
    {"width 2^32 - 1", width, 4, 0xFFFFFFFF},
    {"height 0x80000000, the most negative", height, 4, 0x80000000},
    {"height -1, top-down", height, 4, 0xFFFFFFFF},
    {"height -2, top-down", height, 4, 0xFFFFFFFE},
    {"height 0x7FFFFFFF", height, 4, 0x7FFFFFFF},
    // Found by the fuzzer: the drawn rows of a huge top-down bitmap lie some 2^61 bytes into
    // the file, further than the file system lets a file reach (ext4: 16 TiB; a tmpfs TMPDIR
    // lets the seek succeed and hides the fault); the seek there failed, and
    // the rows were read from wherever the file stood, the header included.
    {"width 0x7FFFFFFF, height 0x80000000: rows beyond any file", width, 4, 0x7FFFFFFF, sizeof sound_bitmap, height,
     0x80000000},
};

TEST(FuzzRegressions, Bitmaps) {
  for (const BitmapCase& c : bitmap_cases) {
    SCOPED_TRACE(c.name);
    const base::Expected<void> checked = fuzz_inputs::run_bitmap(c.bytes());
    EXPECT_TRUE(checked.ok()) << checked.error();
  }
}

// ---- putimage: left, top (signed 16-bit), op, setup, then the block.

constexpr std::uint8_t put_one_pixel[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x80, 0x80};
constexpr std::uint8_t put_corner[] = {0x7F, 0x02, 0xDF, 0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80};
constexpr std::uint8_t put_one_past_right[] = {0x77, 0x02, 0,    0,    0,    0,    0x09, 0x00, 0x00,
                                               0x00, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0};
constexpr std::uint8_t put_fits_right[] = {0x76, 0x02, 0,    0,    0,    0,    0x09, 0x00, 0x00,
                                           0x00, 0xFF, 0xC0, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x00};
constexpr std::uint8_t put_negative_left[] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80};
constexpr std::uint8_t put_negative_top[] = {0, 0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80};
constexpr std::uint8_t put_below_screen[] = {0, 0, 0xE0, 0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80};
constexpr std::uint8_t put_top_32767[] = {0, 0, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0x80};
// Two rows from row 479: the second is dropped.
constexpr std::uint8_t put_cut_at_bottom[] = {5,    0,    0xDF, 0x01, 0,    0,    0x00, 0x00, 0x01,
                                              0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
constexpr std::uint8_t put_header_only[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t put_header_cut[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t put_width_65536[] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0};
constexpr std::uint8_t put_height_65536[] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80};
constexpr std::uint8_t put_op_5[] = {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0x80, 0x00, 0x80, 0x80};
constexpr std::uint8_t put_op_minus_1[] = {0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0x80, 0x00, 0x80, 0x80};
// 13 x 1 with every op over the pattern, the viewport moved to (70, 35) in 640 x 350.
constexpr std::uint8_t put_xor_in_viewport[] = {3,    0,    2,    0,    1,    0x1F, 0x0C, 0x00, 0x00,
                                                0x00, 0xA5, 0x5F, 0x3C, 0xF8, 0xFF, 0xFF, 0x00, 0x08};
constexpr std::uint8_t put_and_in_viewport[] = {3,    0,    2,    0,    3,    0x1F, 0x0C, 0x00, 0x00,
                                                0x00, 0xA5, 0x5F, 0x3C, 0xF8, 0xFF, 0xFF, 0x00, 0x08};
constexpr std::uint8_t put_not_in_viewport[] = {3,    0,    2,    0,    4,    0x1F, 0x0C, 0x00, 0x00,
                                                0x00, 0xA5, 0x5F, 0x3C, 0xF8, 0xFF, 0xFF, 0x00, 0x08};
// The viewport origin at (630, 315): a block 10 wide fits at 0 and not at 1.
constexpr std::uint8_t put_viewport_edge[] = {0,    0,    0,    0,    0,    0xFF, 0x09, 0x00, 0x00,
                                              0x00, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0};
constexpr std::uint8_t put_viewport_past_edge[] = {1,    0,    0,    0,    0,    0xFF, 0x09, 0x00, 0x00,
                                                   0x00, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0};
constexpr std::uint8_t put_nothing[] = {0};  // taken with size 0
static_assert(sizeof put_one_pixel == 14 && sizeof put_corner == 14 && sizeof put_one_past_right == 18);
static_assert(sizeof put_fits_right == 18 && sizeof put_negative_left == 14 && sizeof put_negative_top == 14);
static_assert(sizeof put_below_screen == 14 && sizeof put_top_32767 == 14 && sizeof put_cut_at_bottom == 18);
static_assert(sizeof put_header_only == 10 && sizeof put_header_cut == 9 && sizeof put_width_65536 == 10);
static_assert(sizeof put_height_65536 == 14 && sizeof put_op_5 == 14 && sizeof put_op_minus_1 == 14);
static_assert(sizeof put_xor_in_viewport == 18 && sizeof put_and_in_viewport == 18 && sizeof put_not_in_viewport == 18);
static_assert(sizeof put_viewport_edge == 18 && sizeof put_viewport_past_edge == 18);

const Input putimage_cases[] = {
    {"1 x 1 at the origin", put_one_pixel, 14},
    {"1 x 1 at the last pixel", put_corner, 14},
    {"10 x 2 one past the right edge", put_one_past_right, 18},
    {"10 x 2 flush with the right edge", put_fits_right, 18},
    {"left -1", put_negative_left, 14},
    {"top -32768", put_negative_top, 14},
    {"top 480, below the screen", put_below_screen, 14},
    {"top 32767", put_top_32767, 14},
    {"cut at the last row", put_cut_at_bottom, 18},
    {"header only", put_header_only, 10},
    {"header cut", put_header_cut, 9},
    {"width 65536 with no rows", put_width_65536, 10},
    {"width 65536 with every row", put_width_65536, 6 + 4 + 4 * 8192, 0xC3},
    {"height 65536 with one row", put_height_65536, 14},
    {"height 65536 with every row", put_height_65536, 6 + 4 + 4 * 65536, 0x96},
    {"op 5", put_op_5, 14},
    {"op -1", put_op_minus_1, 14},
    {"xor inside a viewport", put_xor_in_viewport, 18},
    {"and inside a viewport", put_and_in_viewport, 18},
    {"not inside a viewport", put_not_in_viewport, 18},
    {"flush with the right edge from a viewport", put_viewport_edge, 18},
    {"past the right edge from a viewport", put_viewport_past_edge, 18},
    {"no bytes at all", put_nothing, 0},
};

TEST(FuzzRegressions, Putimage) {
  for (const Input& c : putimage_cases) {
    SCOPED_TRACE(c.name);
    const base::Expected<void> checked = fuzz_inputs::run_putimage(c.bytes());
    EXPECT_TRUE(checked.ok()) << checked.error();
  }
}

// ---- Pictures of every format: headers claiming sizes far past any data.

// An 8 x 1 PNG's header, its width field then set to 2^31 - 1 (the CRC left stale: the
// header is refused as damaged before a row is read, or, were it fixed, by the limits).
constexpr std::uint8_t png_widest[] = {0x89, 'P',  'N',  'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0x7F,
                                       0xFF, 0xFF, 0xFF, 0,   0,  0,  1,  8,  2, 0, 0, 0,  0,   0,   0,   0};
// A GIF whose canvas is 65,535 x 65,535 and its first frame 1 x 1 at the far corner.
constexpr std::uint8_t gif_huge_canvas[] = {'G', 'I', 'F', '8', '9',  'a',  0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,
                                            0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0x2C, 0xFE, 0xFF, 0xFE, 0xFF,
                                            1,   0,   1,   0,   0,    2,    2,    0x44, 0x01, 0,    0x3B};
// A PGM of 4,294,967,295 x 1 pixels and no data; one of 16-bit samples cut in a sample.
constexpr std::uint8_t pgm_widest[] = {'P', '5', ' ', '4', '2', '9', '4', '9', '6', '7',
                                       '2', '9', '5', ' ', '1', ' ', '2', '5', '5', '\n'};
constexpr std::uint8_t pgm_cut_sample[] = {'P', '5', ' ', '2', ' ',  '1',  ' ',  '6',
                                           '5', '5', '3', '5', '\n', 0x12, 0x34, 0x56};
// A TIFF of one strip claiming 100,000 x 100,000 pixels, its strip past the end.
constexpr std::uint8_t tiff_huge[] = {'I',  'I',  42, 0, 8, 0, 0,    0,    4,    0,    0x00, 0x01,
                                      4,    0,    1,  0, 0, 0, 0xA0, 0x86, 0x01, 0,              // width
                                      0x01, 0x01, 4,  0, 1, 0, 0,    0,    0xA0, 0x86, 0x01, 0,  // height
                                      0x11, 0x01, 4,  0, 1, 0, 0,    0,    0x00, 0x10, 0,    0,  // strip offset
                                      0x17, 0x01, 4,  0, 1, 0, 0,    0,    0x00, 0x10, 0,    0,  // strip bytes
                                      0,    0,    0,  0};
static_assert(sizeof png_widest == 33 && sizeof gif_huge_canvas == 35 && sizeof tiff_huge == 62);

TEST(FuzzRegressions, Pictures) {
  const Input cases[] = {
      {"PNG 2^31 - 1 pixels wide", png_widest, sizeof png_widest},
      {"GIF canvas of 65,535 x 65,535", gif_huge_canvas, sizeof gif_huge_canvas},
      {"PGM 2^32 - 1 pixels wide", pgm_widest, sizeof pgm_widest},
      {"16-bit PGM cut in a sample", pgm_cut_sample, sizeof pgm_cut_sample},
      {"TIFF of 10^10 pixels", tiff_huge, sizeof tiff_huge},
  };
  for (const Input& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Expected<void> checked = fuzz_inputs::run_picture(c.bytes());
    EXPECT_TRUE(checked.ok()) << checked.error();
  }
  // The fixtures that once broke the picture decoder: a 16-bit PGM that was read with 8-bit
  // code past its buffer, a JPEG cut in half that was taken with its missing half grey, one
  // with damaged Huffman tables that was taken or refused by what memory held.
  namespace made = test_pictures;
  const made::Pixels photo = made::gradients(160, 120);
  Bytes half = made::jpeg(photo);
  half.resize(half.size() / 2);
  Bytes huffman = made::jpeg(photo);
  for (std::size_t i = 0; i + 21 < huffman.size(); ++i)
    if (huffman[i] == 0xFF && huffman[i + 1] == 0xC4) {
      std::fill_n(huffman.begin() + static_cast<std::ptrdiff_t>(i + 5), 16, std::uint8_t{0xFF});
      break;
    }
  for (const Bytes& file : {made::pgm(photo, 65535), half, huffman}) {
    const base::Expected<void> checked = fuzz_inputs::run_picture(file);
    EXPECT_TRUE(checked.ok()) << checked.error();
  }
}

}  // namespace
