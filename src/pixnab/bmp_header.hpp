#pragma once
// The start of a BMP file, its 14-byte file header and 40-byte information header together,
// as one record of 54 bytes, and the converter's one copy of it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bmp_format.hpp"

struct BITMAPFILEHEADER {
  std::uint16_t bfType;
  std::uint32_t bfSize;
  std::uint16_t bfReserved1;
  std::uint16_t bfReserved2;
  std::uint32_t bfOffBits;
  std::uint32_t biSize;
  std::uint32_t biWidth;
  std::uint32_t biHeight;  // a top-down bitmap stores its height negated
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::uint32_t biXPelsPerMeter;
  std::uint32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};

inline constexpr std::size_t bmp_header_bytes = bmp::headers_bytes;

// Filled once by the entry before the drawing starts, only read afterwards.
extern BITMAPFILEHEADER BMPHeader;

// The header from the first bytes of a file, field by field in little-endian; fields that
// the bytes do not reach stay 0.
BITMAPFILEHEADER parse_bmp_header(std::span<const std::uint8_t> bytes);
