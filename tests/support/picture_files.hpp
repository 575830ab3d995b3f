#pragma once
// Picture files for tests and fuzz seeds, written by the field's own libraries (libjpeg-turbo,
// libpng, giflib, libwebp, libtiff) from pixels made here, and PNM and EXIF blocks written
// byte by byte. Each writer stops the test run if its library refuses (a fault of ours).
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pixprep/reading/picture_reader.hpp"

namespace test_pictures {

using Bytes = std::vector<std::uint8_t>;
using pixprep::Rgba;

// Pixels by (x, y) from the top, width x height of them.
struct Pixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Rgba> rgba;

  Rgba at(std::uint32_t x, std::uint32_t y) const { return rgba[std::size_t{y} * width + x]; }
  static Pixels of(std::uint32_t width, std::uint32_t height,
                   const std::function<Rgba(std::uint32_t, std::uint32_t)>& pixel);
};

// Smooth gradients and a sharp diagonal edge; with `transparency`, opacity falling from left
// to right.
Pixels gradients(std::uint32_t width, std::uint32_t height, bool transparency = false);

// An EXIF block (from its TIFF header; "Exif\0\0" ahead of it with `exif_prefix`) holding only
// an orientation, little-endian ("II") or big-endian ("MM").
Bytes exif_with_orientation(std::uint16_t orientation, bool big_endian = false, bool exif_prefix = true);

struct JpegOptions {
  int quality = 95;
  bool progressive = false;
  bool grey = false;
  std::optional<std::uint16_t> orientation;  // an APP1 EXIF segment
};
Bytes jpeg(const Pixels& pixels, const JpegOptions& options = {});

struct PngOptions {
  bool interlaced = false;
  bool sixteen_bits = false;                 // each 8-bit sample written as 16 bits (v * 257)
  std::optional<std::uint16_t> orientation;  // an eXIf chunk
};
Bytes png(const Pixels& pixels, const PngOptions& options = {});

// A GIF of the pixels' colours (at most 256 of them; fully transparent pixels take a
// transparent index), optionally interlaced.
Bytes gif(const Pixels& pixels, bool interlaced = false);

// Lossless, so that what is read back is what was written.
Bytes webp(const Pixels& pixels, std::optional<std::uint16_t> orientation = std::nullopt);

struct TiffOptions {
  std::uint32_t rows_per_strip = 8;
  std::optional<std::uint16_t> orientation;
};
Bytes tiff(const Pixels& pixels, const TiffOptions& options = {});

// A binary PGM (P5) of grey levels up to `largest` (16-bit samples, most significant byte
// first, when it is over 255), each pixel its red channel scaled to that range.
Bytes pgm(const Pixels& pixels, std::uint16_t largest);

}  // namespace test_pictures
