// The 54-byte bitmap header, field by field: offsets and little-endian order, and a short
// file's missing fields left 0.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pixnab/bmp_header.hpp"

namespace {

// Byte i holds i + 1, so every field's value tells which bytes it was built from, and in
// which order.
std::array<std::uint8_t, bmp_header_bytes + 2> numbered_bytes() {
  std::array<std::uint8_t, bmp_header_bytes + 2> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  return bytes;
}

TEST(BmpHeader, EveryFieldComesFromItsOwnBytesLeastSignificantFirst) {
  const BITMAPFILEHEADER h = parse_bmp_header(numbered_bytes());
  EXPECT_EQ(h.bfType, 0x0201u);
  EXPECT_EQ(h.bfSize, 0x06050403u);
  EXPECT_EQ(h.bfReserved1, 0x0807u);
  EXPECT_EQ(h.bfReserved2, 0x0A09u);
  EXPECT_EQ(h.bfOffBits, 0x0E0D0C0Bu);
  EXPECT_EQ(h.biSize, 0x1211100Fu);
  EXPECT_EQ(h.biWidth, 0x16151413u);
  EXPECT_EQ(h.biHeight, 0x1A191817u);
  EXPECT_EQ(h.biPlanes, 0x1C1Bu);
  EXPECT_EQ(h.biBitCount, 0x1E1Du);
  EXPECT_EQ(h.biCompression, 0x2221201Fu);
  EXPECT_EQ(h.biSizeImage, 0x26252423u);
  EXPECT_EQ(h.biXPelsPerMeter, 0x2A292827u);
  EXPECT_EQ(h.biYPelsPerMeter, 0x2E2D2C2Bu);
  EXPECT_EQ(h.biClrUsed, 0x3231302Fu);
  EXPECT_EQ(h.biClrImportant, 0x36353433u);  // bytes 50-53; what follows is not header
}

TEST(BmpHeader, AShortFileFillsTheStartAndLeavesTheRestZero) {
  const auto bytes = numbered_bytes();
  const BITMAPFILEHEADER h = parse_bmp_header(std::span(bytes).first(20));
  EXPECT_EQ(h.bfOffBits, 0x0E0D0C0Bu);
  EXPECT_EQ(h.biSize, 0x1211100Fu);
  EXPECT_EQ(h.biWidth, 0x00001413u);  // the two bytes present, the missing ones 0
  EXPECT_EQ(h.biHeight, 0u);
  EXPECT_EQ(h.biBitCount, 0u);
  EXPECT_EQ(h.biClrImportant, 0u);
  EXPECT_EQ(parse_bmp_header({}).bfType, 0u);
}

}  // namespace
