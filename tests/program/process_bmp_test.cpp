// The converter's drawing passes on the headless host: bitmaps of many shapes, written by the
// tests themselves, drawn and compared pixel for pixel with the picture meant, on the first
// pass (inside its 5-pixel margin) and on the pass after a saved clip (the whole screen).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "converter_fixture.hpp"
#include "pc/video.hpp"

namespace {

using namespace converter_test;
using test_bmp::IndexGrid;
using test_bmp::RowOrder;

// Asymmetric in x and y, so that a picture drawn mirrored, upside down or slanted shows it;
// never 0 at the corners, so a lost corner pixel shows too.
int pattern(int x, int y) { return x * 5 + y * 3 + (x ^ y) + 9; }

// The picture meant: the bottom rows of the grid, as many as the screen holds, its columns up
// to the screen's edge, in colour 0 where the file holds no byte for a pixel, and nothing
// outside `visible_width` x `visible_height`.
Indexes expected_screen(const IndexGrid& grid, RowOrder order, std::size_t pixel_bytes_present, int visible_width,
                        int visible_height) {
  Indexes screen(screen_width * screen_height, 0);
  const int rows = std::min(grid.height, screen_height);
  const int columns = std::min(grid.width, screen_width);
  const std::size_t stride = test_bmp::row_stride_bytes(grid.width);
  for (int s = 0; s < std::min(rows, visible_height); ++s) {
    const int y = grid.height - rows + s;
    const int file_row = order == RowOrder::bottom_up ? grid.height - 1 - y : y;
    for (int x = 0; x < std::min(columns, visible_width); ++x) {
      const std::size_t byte = static_cast<std::size_t>(file_row) * stride + x / 2;
      screen[s * screen_width + x] = byte < pixel_bytes_present ? grid.at(x, y) : 0;
    }
  }
  return screen;
}

struct BitmapCase {
  const char* name;
  int width;
  int height;
  RowOrder order;
  std::optional<std::size_t> pixel_bytes_kept;  // the file cut inside its pixel data
  bool zero_size_fields;
};

const std::string missing_data_warning =
    "pixnab: picture.bmp: warning: the pixel data ends early; the missing pixels are drawn in colour 0\n";

void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

class ProcessBmpTest : public ConverterTest, public ::testing::WithParamInterface<BitmapCase> {};

TEST_P(ProcessBmpTest, DrawsThePictureOnTheFirstPassAndAgainAfterASave) {
  const BitmapCase& c = GetParam();
  const IndexGrid grid = IndexGrid::of(c.width, c.height, pattern);
  test_bmp::BmpOptions options;
  options.order = c.order;
  options.zero_size_fields = c.zero_size_fields;
  if (c.pixel_bytes_kept) options.truncate_to_bytes = test_bmp::pixel_data_offset + *c.pixel_bytes_kept;
  test_bmp::write_file("picture.bmp", test_bmp::bmp_bytes(grid, options));
  const std::size_t present = c.pixel_bytes_kept.value_or(SIZE_MAX);

  pc::HeadlessHost host;
  script_one_save(host);
  host.type("\x1b");
  const Outcome r = run(host, {"picture.bmp"}, "picture.bmp");

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.pixel_bytes_kept ? missing_data_warning : "");  // once, though two passes met it
  EXPECT_EQ(r.windows_opened, 1);
  EXPECT_TRUE(std::filesystem::exists("clip.rvx"));
  ASSERT_EQ(r.passes.size(), 2u);
  EXPECT_TRUE(
      same_screen(expected_screen(grid, c.order, present, first_pass_width, first_pass_height), r.passes[0].screen))
      << "first pass";
  EXPECT_TRUE(same_screen(expected_screen(grid, c.order, present, screen_width, screen_height), r.passes[1].screen))
      << "pass after the save";
  for (const Pass& pass : r.passes) {
    EXPECT_EQ(pass.palette, fixed_palette_registers());
    EXPECT_TRUE(pass.bitmap_open);
  }
  EXPECT_FALSE(r.bitmap_open_after);
}

BitmapCase bottom_up(const char* name, int width, int height) {
  return {name, width, height, RowOrder::bottom_up, std::nullopt, false};
}
BitmapCase top_down(const char* name, int width, int height) {
  return {name, width, height, RowOrder::top_down, std::nullopt, false};
}
BitmapCase truncated(BitmapCase c, std::size_t pixel_bytes_kept) {
  c.pixel_bytes_kept = pixel_bytes_kept;
  return c;
}
BitmapCase with_zero_size_fields(BitmapCase c) {
  c.zero_size_fields = true;
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, ProcessBmpTest,
    ::testing::Values(bottom_up("Screen640x350", 640, 350), bottom_up("Half320x200", 320, 200),
                      bottom_up("Tall640x480", 640, 480), bottom_up("Odd7x3", 7, 3), bottom_up("One1x1", 1, 1),
                      bottom_up("MultipleOf8Width16x5", 16, 5), bottom_up("PaddedWidth13x9", 13, 9),
                      bottom_up("PaddedWidth322x7", 322, 7), bottom_up("Wider1001x20", 1001, 20),
                      bottom_up("FarWider9000x3", 9000, 3), top_down("TopDown320x200", 320, 200),
                      top_down("TopDown7x3", 7, 3), top_down("TopDownTall640x480", 640, 480),
                      with_zero_size_fields(bottom_up("ZeroSizeFields33x17", 33, 17)), bottom_up("ZeroWidth", 0, 5),
                      bottom_up("ZeroHeight", 5, 0), truncated(bottom_up("TruncatedMidRow", 320, 200), 50 * 160 + 37),
                      truncated(top_down("TruncatedTopDownTall", 640, 480), (130 + 200) * 320 + 77),
                      truncated(bottom_up("NoPixelDataAtAll", 10, 10), 0)),
    [](const ::testing::TestParamInfo<BitmapCase>& info) { return std::string(info.param.name); });

// Colour indexes as the fixed display palette shows them, written as a binary PPM.
void write_ppm(const std::filesystem::path& path, const IndexGrid& grid) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << grid.width << ' ' << grid.height << "\n255\n";
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      const ega::Rgb rgb = ega::ega_to_rgb(static_cast<std::uint8_t>(fixed_display_palette.colors[grid.at(x, y)]));
      out.put(static_cast<char>(rgb.r)).put(static_cast<char>(rgb.g)).put(static_cast<char>(rgb.b));
    }
  }
}

using ConverterOnForeignBitmapsTest = ConverterTest;

// netpbm's ppmtobmp picks its own colour order unless given a map; with the fixed palette's
// 16 colours as the map, in index order, it keeps the indexes the picture meant.
TEST_F(ConverterOnForeignBitmapsTest, DrawsABitmapMadeByPpmtobmpWithTheFixedPaletteAsItsMap) {
  if (std::system("command -v ppmtobmp > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "ppmtobmp (netpbm) is not installed: the bitmap made by another program is not checked";
  const IndexGrid grid = IndexGrid::of(37, 23, pattern);
  write_ppm("picture.ppm", grid);
  write_ppm("palette.ppm", IndexGrid::of(16, 1, [](int x, int) { return x; }));
  ASSERT_EQ(std::system("ppmtobmp -bpp 4 -mapfile palette.ppm picture.ppm > picture.bmp 2> /dev/null"), 0);

  pc::HeadlessHost host;
  host.type("\x1b");
  const Outcome r = run(host, {"picture.bmp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.passes.size(), 1u);
  EXPECT_TRUE(same_screen(expected_screen(grid, RowOrder::bottom_up, SIZE_MAX, first_pass_width, first_pass_height),
                          r.passes[0].screen));
}

}  // namespace
