// Every picture format's reader, through the conversion's one route: what comes back matches
// what the field's libraries wrote; pictures shrink as their rows come; EXIF and TIFF
// orientations come out upright; damage is refused in our own words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pixprep/conversion.hpp"
#include "pixprep/reading/decoded_pixels.hpp"
#include "pixprep/reading/exif_orientation.hpp"
#include "pixprep/reading/open_picture.hpp"
#include "pixprep/scaling/fit.hpp"
#include "pixprep/scaling/row_resampler.hpp"
#include "support/picture_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pixprep::Rgb;
using pixprep::RgbImage;
using pixprep::Size;
namespace pictures = test_pictures;

// The picture as the conversion reads it (upright, transparent pixels over black), fitted as
// asked; or why it was refused.
base::Expected<RgbImage> read(const Bytes& file, pixprep::Fitting fitting = pixprep::Fitting::as_is) {
  auto reader = pixprep::open_picture(file);
  if (!reader.ok()) return reader.failed();
  pixprep::ConversionOptions options;
  options.fitting = fitting;
  return pixprep::read_picture(*reader.value(), options);
}

// The pixels as the conversion should see them: laid over black.
RgbImage over_black(const pictures::Pixels& pixels) {
  RgbImage image{pixels.width, pixels.height, {}};
  for (const auto& p : pixels.rgba) image.pixels.push_back(pixprep::laid_over(p.r, p.g, p.b, p.a, Rgb{0, 0, 0}));
  return image;
}

// The largest difference of any channel between two pictures of one size.
int worst_difference(const RgbImage& a, const RgbImage& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    for (const int d : {a.pixels[i].r - b.pixels[i].r, a.pixels[i].g - b.pixels[i].g, a.pixels[i].b - b.pixels[i].b})
      worst = std::max(worst, std::abs(d));
  return worst;
}

// A picture of few colours, as a GIF holds: blocks of colour, one column fully transparent.
pictures::Pixels few_colours(std::uint32_t width, std::uint32_t height, std::uint32_t clear_column,
                             std::uint32_t block = 8) {
  return pictures::Pixels::of(width, height, [=](std::uint32_t x, std::uint32_t y) {
    return pixprep::Rgba{static_cast<std::uint8_t>(x / block * 20), static_cast<std::uint8_t>(y / block * 30), 90,
                         static_cast<std::uint8_t>(x == clear_column ? 0 : 255)};
  });
}

TEST(PictureReaders, EachFormatGivesBackItsPixels) {
  const pictures::Pixels opaque = pictures::gradients(45, 31);
  const pictures::Pixels clear = pictures::gradients(45, 31, true);
  const pictures::Pixels flat = few_colours(23, 17, 5);
  const pictures::PngOptions interlaced{.interlaced = true, .sixteen_bits = false, .orientation = {}};
  const pictures::Pixels grey = pictures::Pixels::of(45, 31, [&](std::uint32_t x, std::uint32_t y) {
    const auto r = opaque.at(x, y).r;
    return pixprep::Rgba{r, r, r, 255};
  });
  struct Case {
    const char* what;
    Bytes file;
    const pictures::Pixels& pixels;
    int tolerance;  // 0: exactly
  };
  const Case cases[] = {
      {"PNG with opacity", pictures::png(clear), clear, 0},
      {"16-bit PNG", pictures::png(clear, {.interlaced = false, .sixteen_bits = true, .orientation = {}}), clear, 0},
      {"interlaced PNG", pictures::png(clear, interlaced), clear, 0},
      {"GIF with a transparent colour", pictures::gif(flat), flat, 0},
      {"interlaced GIF", pictures::gif(flat, true), flat, 0},
      {"lossless WebP with opacity", pictures::webp(clear), clear, 0},
      // libtiff multiplies colours by their opacity: a step of rounding where it is partial.
      {"TIFF with opacity in strips", pictures::tiff(clear), clear, 1},
      {"TIFF in one strip", pictures::tiff(clear, {.rows_per_strip = 31, .orientation = {}}), clear, 1},
      {"opaque TIFF", pictures::tiff(opaque), opaque, 0},
      {"8-bit PGM", pictures::pgm(opaque, 255), grey, 0},
      // Lossy, and its colour halved in resolution: the sharp edge is where it differs most.
      {"JPEG", pictures::jpeg(opaque), opaque, 80},
      {"progressive JPEG",
       pictures::jpeg(opaque, {.quality = 95, .progressive = true, .grey = false, .orientation = {}}), opaque, 80},
      {"grey JPEG", pictures::jpeg(grey, {.quality = 95, .progressive = false, .grey = true, .orientation = {}}), grey,
       8},
  };
  for (const Case& c : cases) {
    const auto got = read(c.file);
    ASSERT_TRUE(got.ok()) << c.what << ": " << got.error();
    const RgbImage expected = over_black(c.pixels);
    ASSERT_EQ((Size{got->width, got->height}), (Size{expected.width, expected.height})) << c.what;
    if (c.tolerance == 0)
      EXPECT_EQ(got->pixels, expected.pixels) << c.what;
    else
      EXPECT_LE(worst_difference(got.value(), expected), c.tolerance) << c.what;
  }
}

TEST(PictureReaders, SixteenBitPgmSamplesAreScaledNotMisread) {
  // 1000 x 1000 with 16-bit samples: read with 8-bit code, it would run past its buffer.
  const pictures::Pixels levels = pictures::Pixels::of(1000, 1000, [](std::uint32_t x, std::uint32_t y) {
    const auto v = static_cast<std::uint8_t>((x + y) % 256);
    return pixprep::Rgba{v, v, v, 255};
  });
  const auto got = read(pictures::pgm(levels, 65535));
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->pixels, over_black(levels).pixels);
  // A largest value of 1000: 500 is half way, 1000 full.
  const Bytes small = {'P', '5', ' ', '2', ' ', '1', ' ', '1', '0', '0', '0', '\n', 0x01, 0xF4, 0x03, 0xE8};
  const auto half = read(small);
  ASSERT_TRUE(half.ok()) << half.error();
  EXPECT_EQ(half->pixels, (std::vector<Rgb>{{128, 128, 128}, {255, 255, 255}}));
}

TEST(PictureReaders, PlainAndRawNetpbmKinds) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<Rgb> pixels;
  };
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  const Case cases[] = {
      {"P1, digits run together", "P1\n# a comment\n3 1\n010", {white, black, white}},
      {"P2", "P2 2 1 10\n0 5", {black, {128, 128, 128}}},
      {"P3", "P3\n1 1\n255\n255 128 0\n", {{255, 128, 0}}},
      {"P4, padded to a byte",
       std::string("P4\n3 2\n") + char(0b10100000) + char(0b01000000),
       {black, white, black, white, black, white}},
      {"P6", std::string("P6 1 1 255\n") + "\x10\x20\x30", {{0x10, 0x20, 0x30}}},
  };
  for (const Case& c : cases) {
    const auto got = read(Bytes(c.file.begin(), c.file.end()));
    ASSERT_TRUE(got.ok()) << c.what << ": " << got.error();
    EXPECT_EQ(got->pixels, c.pixels) << c.what;
  }
}

TEST(PictureReaders, ShrinkingAsRowsComeGivesTheWholePictureResampled) {
  const Size to = pixprep::fit_to_screen({90, 61});
  const pictures::Pixels smooth = pictures::gradients(90, 61, true);
  const pictures::Pixels blocks = few_colours(90, 61, 200);
  const struct {
    const char* what;
    Bytes file;
    const pictures::Pixels& pixels;
    int tolerance;
  } cases[] = {
      {"PNG", pictures::png(smooth), smooth, 0},
      {"interlaced PNG", pictures::png(smooth, {.interlaced = true, .sixteen_bits = false, .orientation = {}}), smooth,
       0},
      {"TIFF", pictures::tiff(smooth), smooth, 1},  // its colours multiplied by opacity
      {"GIF", pictures::gif(blocks), blocks, 0},
  };
  for (const auto& c : cases) {
    const auto got = read(c.file, pixprep::Fitting::fit_screen);
    ASSERT_TRUE(got.ok()) << c.what << ": " << got.error();
    const RgbImage expected = pixprep::resample(over_black(c.pixels), to);
    if (c.tolerance == 0)
      EXPECT_EQ(got->pixels, expected.pixels) << c.what;
    else
      EXPECT_LE(worst_difference(got.value(), expected), c.tolerance) << c.what;
  }
  // A JPEG decoded at 1/4 and finished by the resampler, and a WebP that libwebp scales,
  // come close to the whole picture resampled.
  const pictures::Pixels photo = pictures::gradients(2400, 1800);
  const RgbImage whole = pixprep::resample(over_black(photo), pixprep::fit_to_screen({2400, 1800}));
  for (const Bytes& file : {pictures::jpeg(photo), pictures::webp(photo)}) {
    const auto shrunk = read(file, pixprep::Fitting::fit_screen);
    ASSERT_TRUE(shrunk.ok()) << shrunk.error();
    ASSERT_EQ(shrunk->pixels.size(), whole.pixels.size());
    EXPECT_LE(worst_difference(shrunk.value(), whole), 40);
    long total = 0;
    for (std::size_t i = 0; i < whole.pixels.size(); ++i)
      total += std::abs(shrunk->pixels[i].r - whole.pixels[i].r) + std::abs(shrunk->pixels[i].g - whole.pixels[i].g) +
               std::abs(shrunk->pixels[i].b - whole.pixels[i].b);
    EXPECT_LE(static_cast<double>(total) / (3.0 * whole.pixels.size()), 1.5) << "the picture drifted";
  }
}

TEST(RowResampler, ATallThinPictureShrinksToTheAverageOfEachBand) {
  // A million rows into 4: each new row averages 250,000 of them.
  pixprep::RowResampler resampler(1, 1'000'000, 1, 4);
  for (std::uint32_t y = 0; y < 1'000'000; ++y) {
    const Rgb row[1] = {y < 500'000 ? Rgb{200, 0, 0} : Rgb{0, 0, 100}};
    resampler.add_row(row);
  }
  const RgbImage shrunk = std::move(resampler).take();
  EXPECT_EQ(shrunk.pixels, (std::vector<Rgb>{{200, 0, 0}, {200, 0, 0}, {0, 0, 100}, {0, 0, 100}}));
}

// An upright picture of four flat quadrants, 32 x 24.
const pictures::Pixels& upright() {
  static const pictures::Pixels picture = pictures::Pixels::of(32, 24, [](std::uint32_t x, std::uint32_t y) {
    if (y < 12) return x < 16 ? pixprep::Rgba{255, 85, 85, 255} : pixprep::Rgba{85, 255, 85, 255};
    return x < 16 ? pixprep::Rgba{85, 85, 255, 255} : pixprep::Rgba{255, 255, 255, 255};
  });
  return picture;
}

// The picture stored so that the orientation turns it upright: stored pixel (sx, sy) of a
// w x h picture shows at the upright place the EXIF standard gives it.
pictures::Pixels stored_for(std::uint16_t orientation) {
  const pictures::Pixels& up = upright();
  const bool swapped = orientation >= 5;
  const std::uint32_t w = swapped ? up.height : up.width;
  const std::uint32_t h = swapped ? up.width : up.height;
  return pictures::Pixels::of(w, h, [&](std::uint32_t sx, std::uint32_t sy) {
    switch (orientation) {
      case 2: return up.at(w - 1 - sx, sy);
      case 3: return up.at(w - 1 - sx, h - 1 - sy);
      case 4: return up.at(sx, h - 1 - sy);
      case 5: return up.at(sy, sx);
      case 6: return up.at(h - 1 - sy, sx);
      case 7: return up.at(h - 1 - sy, w - 1 - sx);
      case 8: return up.at(sy, w - 1 - sx);
      default: return up.at(sx, sy);
    }
  });
}

TEST(PictureReaders, EveryOrientationComesOutUpright) {
  const RgbImage wanted = over_black(upright());
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    const pictures::Pixels stored = stored_for(orientation);
    const struct {
      const char* format;
      Bytes file;
      int tolerance;
    } files[] = {
        {"JPEG", pictures::jpeg(stored, {.orientation = orientation}), 12},
        {"PNG", pictures::png(stored, {.orientation = orientation}), 0},
        {"WebP", pictures::webp(stored, orientation), 0},
        {"TIFF", pictures::tiff(stored, {.orientation = orientation}), 0},
    };
    for (const auto& f : files) {
      const auto got = read(f.file);
      ASSERT_TRUE(got.ok()) << f.format << " " << orientation << ": " << got.error();
      ASSERT_EQ((Size{got->width, got->height}), (Size{32, 24})) << f.format << " orientation " << orientation;
      // The quadrants' insides: their edges blur in a JPEG.
      RgbImage inside = got.value();
      for (std::uint32_t y = 0; y < 24; ++y)
        for (std::uint32_t x = 0; x < 32; ++x)
          if (x % 16 < 4 || x % 16 > 11 || y % 12 < 4 || y % 12 > 7)
            inside.pixels[y * 32 + x] = wanted.pixels[y * 32 + x];
      EXPECT_LE(worst_difference(inside, wanted), f.tolerance) << f.format << " orientation " << orientation;
    }
  }
}

TEST(PictureReaders, AnOrientationTurnsTheFittedSizeToo) {
  // Stored 60 x 20, upright 20 x 60: fitted as 20 x 60.
  const auto got = read(pictures::jpeg(pictures::gradients(60, 20), {.orientation = 6}), pixprep::Fitting::fit_screen);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ((Size{got->width, got->height}), pixprep::fit_to_screen({20, 60}));
}

TEST(ExifOrientation, ReadsBothByteOrdersAndPassesOverBadBlocks) {
  for (std::uint16_t o = 1; o <= 8; ++o) {
    EXPECT_EQ(pixprep::exif_orientation(pictures::exif_with_orientation(o, false)), pixprep::orientation_from_tag(o));
    EXPECT_EQ(pixprep::exif_orientation(pictures::exif_with_orientation(o, true, false)),
              pixprep::orientation_from_tag(o));
  }
  Bytes cut = pictures::exif_with_orientation(6);
  cut.resize(cut.size() - 8);
  const Bytes directory_far_away = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  for (const Bytes& bad :
       {pictures::exif_with_orientation(9), pictures::exif_with_orientation(0), cut, directory_far_away, Bytes{}})
    EXPECT_FALSE(pixprep::exif_orientation(bad).has_value());
}

// The bytes with a stretch overwritten: damage a reader meets in its data.
Bytes scrambled(Bytes file, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count && i < file.size(); ++i)
    file[i] = static_cast<std::uint8_t>(file[i] * 37 + 91);
  return file;
}
Bytes first_half(const Bytes& file) {
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
}

// A JPEG with an end-of-picture mark in the middle of its entropy-coded data, where the
// data goes on.
Bytes with_stray_marker(Bytes jpeg) {
  jpeg[jpeg.size() / 2] = 0xFF;
  jpeg[jpeg.size() / 2 + 1] = 0xD9;
  return jpeg;
}

// A JPEG whose Huffman table definitions are damaged: every count of codes of a length set
// to 255, more codes than a table can hold.
Bytes with_damaged_huffman_tables(Bytes jpeg) {
  for (std::size_t i = 2; i + 4 < jpeg.size();) {
    if (jpeg[i] != 0xFF) break;
    const std::size_t length = std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3];
    if (jpeg[i + 1] == 0xC4)
      for (std::size_t k = 0; k < 16 && i + 5 + k < jpeg.size(); ++k) jpeg[i + 5 + k] = 0xFF;
    if (jpeg[i + 1] == 0xDA) break;
    i += 2 + length;
  }
  return jpeg;
}

TEST(PictureReaders, DamageIsRefusedInOurOwnWords) {
  const pictures::Pixels photo = pictures::gradients(300, 200);
  const Bytes jpeg = pictures::jpeg(photo);
  const Bytes png = pictures::png(photo);
  const Bytes gif = pictures::gif(few_colours(300, 200, 1000, 40));
  const Bytes webp = pictures::webp(photo);
  const Bytes tiff = pictures::tiff(photo);
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  const Case cases[] = {
      {"JPEG cut in half", first_half(jpeg), "the JPEG data ends early"},
      {"progressive JPEG cut in half",
       first_half(pictures::jpeg(photo, {.quality = 95, .progressive = true, .grey = false, .orientation = {}})),
       "the JPEG data ends early"},
      {"JPEG with damaged Huffman tables", with_damaged_huffman_tables(jpeg), "the JPEG data is damaged"},
      {"JPEG with a stray marker in its data", with_stray_marker(jpeg), "the JPEG data is damaged"},
      {"PNG cut in half", first_half(png), "the PNG data ends early"},
      {"PNG with damaged data", scrambled(png, png.size() / 2, 16), "the PNG data is damaged"},
      {"GIF cut in half", first_half(gif), "the GIF data ends early"},
      {"GIF with damaged data", scrambled(gif, gif.size() / 2, 64), "the GIF data is damaged"},
      {"WebP cut in half", first_half(webp), "the WebP data ends early"},
      {"WebP with damaged data", scrambled(webp, 40, 64), "the WebP data is damaged"},
      {"TIFF cut in half", first_half(tiff), "the TIFF data ends early"},
      {"TIFF with damaged data", scrambled(tiff, 200, 64), "the TIFF data is damaged"},
      {"PGM cut short", first_half(pictures::pgm(photo, 255)), "the PNM data ends early"},
      {"PGM sample over its largest value", Bytes{'P', '2', ' ', '1', ' ', '1', ' ', '9', ' ', '1', '0'},
       "the PNM data is damaged"},
      {"no picture at all", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a picture pixprep reads"},
      {"empty", Bytes{}, "the file is empty"},
  };
  for (const Case& c : cases) {
    const auto got = read(c.file, pixprep::Fitting::fit_screen);
    ASSERT_FALSE(got.ok()) << c.what;
    EXPECT_EQ(got.error(), c.message) << c.what;
  }
  // A JPEG that lacks only its end marker has every pixel: the decoder's look-ahead running
  // off the end is no damage.
  const Bytes without_end_marker(jpeg.begin(), jpeg.end() - 2);
  const auto whole = read(jpeg), taken = read(without_end_marker);
  ASSERT_TRUE(taken.ok()) << taken.error();
  EXPECT_EQ(taken->pixels, whole->pixels);
}

TEST(PictureReaders, SizesOverTheLimitsAreRefusedBeforeDecoding) {
  // PNG headers claiming sides of 20000 and 6000 pixels, with one pixel's data.
  const auto claiming = [](std::uint32_t side) {
    Bytes png = pictures::png(pictures::gradients(1, 1));
    for (int i = 0; i < 4; ++i) png[16 + i] = png[20 + i] = static_cast<std::uint8_t>(side >> (24 - 8 * i));
    // The header chunk's CRC-32, of its type and data (bytes 12 to 29), after them.
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 12; i < 29; ++i) {
      crc ^= png[i];
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
  };
  const auto huge = read(claiming(20000), pixprep::Fitting::fit_screen);
  ASSERT_FALSE(huge.ok());
  EXPECT_NE(huge.error().find("more than the 268435456 pixels pixprep scales down"), std::string::npos) << huge.error();
  const auto large = read(claiming(6000));
  ASSERT_FALSE(large.ok());
  EXPECT_NE(large.error().find("--fit scales it down"), std::string::npos) << large.error();
}

TEST(DecodedPixels, TakeTheSameRouteAsAFile) {
  const pictures::Pixels pixels = pictures::gradients(90, 61, true);
  Bytes rgba;
  for (const auto& p : pixels.rgba) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  auto reader = pixprep::open_decoded_pixels({90, 61}, rgba);
  ASSERT_TRUE(reader.ok()) << reader.error();
  pixprep::ConversionOptions options;
  options.fitting = pixprep::Fitting::fit_screen;
  const auto from_pixels = pixprep::read_picture(*reader.value(), options);
  const auto from_file = read(pictures::png(pixels), pixprep::Fitting::fit_screen);
  ASSERT_TRUE(from_pixels.ok() && from_file.ok());
  EXPECT_EQ(from_pixels->pixels, from_file->pixels);
  EXPECT_FALSE(pixprep::open_decoded_pixels({90, 62}, rgba).ok());
}

}  // namespace
