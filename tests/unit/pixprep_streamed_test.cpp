// JPEG and PNG pictures read a row at a time and scaled down as they come, against the
// whole-picture decoder and resampler on the same small pictures made here.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pixprep/fit.hpp"
#include "pixprep/picture_decoder.hpp"
#include "pixprep/streamed_pictures.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pixprep::Rgb;
using pixprep::Size;

void append(void* context, void* data, int size) {
  auto* bytes = static_cast<Bytes*>(context);
  const auto* from = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + size);
}

// Smooth gradients and a sharp diagonal edge, with opacity falling from left to right.
std::vector<std::uint8_t> rgba_pixels(int width, int height) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool edge = x + y > width / 2;
      pixels.push_back(static_cast<std::uint8_t>(255 * x / width));
      pixels.push_back(static_cast<std::uint8_t>(edge ? 230 : 20));
      pixels.push_back(static_cast<std::uint8_t>(255 * y / height));
      pixels.push_back(static_cast<std::uint8_t>(255 - 200 * x / width));
    }
  return pixels;
}

pixprep::RgbImage whole_then_resampled(const Bytes& file, Size to, Rgb background) {
  auto decoded = pixprep::decode_picture(file, background);
  EXPECT_TRUE(decoded.ok()) << decoded.error();
  return pixprep::resample(std::get<pixprep::RgbImage>(decoded.value()), to);
}

pixprep::TargetSize fixed(Size to, Size* asked) {
  return [to, asked](Size picture) {
    *asked = picture;
    return to;
  };
}

TEST(StreamedPictures, PngRowsGiveWhatTheWholePictureGives) {
  Bytes png;
  const auto pixels = rgba_pixels(90, 61);
  ASSERT_TRUE(stbi_write_png_to_func(append, &png, 90, 61, 4, pixels.data(), 90 * 4));
  ASSERT_EQ(pixprep::streamed_picture_size(png), (Size{90, 61}));
  const Rgb background{0, 0, 170};
  Size asked{};
  const auto shrunk = pixprep::decode_shrunk(png, fixed({31, 20}, &asked), background);
  ASSERT_TRUE(shrunk.ok()) << shrunk.error();
  EXPECT_EQ(asked, (Size{90, 61}));
  const auto expected = whole_then_resampled(png, {31, 20}, background);
  EXPECT_EQ(shrunk.value().width, 31u);
  EXPECT_EQ(shrunk.value().height, 20u);
  EXPECT_EQ(shrunk.value().pixels, expected.pixels);
}

TEST(StreamedPictures, JpegRowsComeCloseToTheWholePicture) {
  // 320 x 240 to 40 x 30: libjpeg decodes it at 1/4, 80 x 60, and the resampler halves that.
  Bytes jpeg;
  const auto pixels = rgba_pixels(320, 240);
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < pixels.size(); i += 4) rgb.insert(rgb.end(), &pixels[i], &pixels[i + 3]);
  ASSERT_TRUE(stbi_write_jpg_to_func(append, &jpeg, 320, 240, 3, rgb.data(), 95));
  ASSERT_EQ(pixprep::streamed_picture_size(jpeg), (Size{320, 240}));
  Size asked{};
  const auto shrunk = pixprep::decode_shrunk(jpeg, fixed({40, 30}, &asked), Rgb{});
  ASSERT_TRUE(shrunk.ok()) << shrunk.error();
  const auto expected = whole_then_resampled(jpeg, {40, 30}, Rgb{});
  ASSERT_EQ(shrunk.value().pixels.size(), expected.pixels.size());
  int worst = 0;
  long total = 0;
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    const Rgb a = shrunk.value().pixels[i], b = expected.pixels[i];
    for (const int d : {a.r - b.r, a.g - b.g, a.b - b.b}) {
      worst = std::max(worst, std::abs(d));
      total += std::abs(d);
    }
  }
  // libjpeg's scaled decoding and stb_image's whole one round differently, by a step or two.
  EXPECT_LE(worst, 8) << "a pixel far from the whole picture's";
  EXPECT_LE(static_cast<double>(total) / (3.0 * expected.pixels.size()), 1.0) << "the picture drifted";
}

// A chunk of a PNG: length, type, data, and the CRC-32 of type and data.
void put_chunk(Bytes& png, const char* type, const Bytes& data) {
  Bytes chunk(type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t byte : chunk) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFF;
  const auto put32 = [&png](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put32(static_cast<std::uint32_t>(data.size()));
  png.insert(png.end(), chunk.begin(), chunk.end());
  put32(crc);
}

// A PNG with the header's fields as given and no pixel data at all.
Bytes png_without_pixels(std::uint32_t width, std::uint32_t height, std::uint8_t interlace) {
  Bytes header;
  for (const std::uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
  header.insert(header.end(), {8, 2, 0, 0, interlace});  // 8 bits, RGB, deflate, no filter method
  Bytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", {});
  put_chunk(png, "IEND", {});
  return png;
}

TEST(StreamedPictures, RefusesWhatItCannotReadWithAReason) {
  Bytes png;
  const auto pixels = rgba_pixels(40, 40);
  ASSERT_TRUE(stbi_write_png_to_func(append, &png, 40, 40, 4, pixels.data(), 40 * 4));
  Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  Size asked{};
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  const Case cases[] = {
      {"interlaced PNG", png_without_pixels(9000, 9000, 1), "interlaced PNG"},
      {"PNG over the streamed limit", png_without_pixels(20000, 20000, 0), "more than the 268435456 pixels"},
      {"PNG cut short", cut, "cannot decode it"},
      {"neither JPEG nor PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a JPEG or PNG"},
  };
  for (const Case& c : cases) {
    const auto result = pixprep::decode_shrunk(c.file, fixed({10, 10}, &asked), Rgb{});
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error().find(c.reason), std::string::npos) << c.name << ": " << result.error();
  }
  EXPECT_EQ(pixprep::streamed_picture_size(png_without_pixels(9000, 9000, 1)), (Size{9000, 9000}));
}

}  // namespace
