/*
 * Tests the parsed header step by step and returns the first failure as a readable reason, or an
 * empty success. Fields that a short file does not reach hold 0, so the header's length is settled
 * before they are judged. Pixel rows are not measured here: a file cut short among them still
 * passes.
 */
#include "pixnab/bmp_check.hpp"

#include "base/bmp_format.hpp"

namespace pixnab {

namespace {

base::Error refused(std::string reason) { return base::Error{std::move(reason)}; }

std::string compression_name(std::uint32_t method) {
  switch (method) {
    case bmp::compression_rle8:
    case bmp::compression_rle4: return "RLE compression";
    case bmp::compression_bit_fields: return "bit-field compression";
    case bmp::compression_jpeg: return "JPEG compression";
    case bmp::compression_png: return "PNG compression";
    case bmp::compression_alpha_bit_fields: return "alpha bit-field compression";
    default: return "compression method " + std::to_string(method);
  }
}

}  // namespace

base::Expected<void> check_drawable(const BITMAPFILEHEADER& header, std::size_t header_bytes,
                                    std::uint64_t file_bytes) {
  if (file_bytes == 0) return refused("empty file, not a BMP file");
  // Two bytes are enough to judge the signature, so a tiny file of another kind is not reported as
  // a cut-short BMP.
  if (header_bytes < 2 || header.bfType != bmp::signature) return refused("not a BMP file (no \"BM\" signature)");
  if (header_bytes < bmp_header_bytes)
    return refused("BMP header cut short: " + std::to_string(header_bytes) + " of " + std::to_string(bmp_header_bytes) +
                   " bytes");
  if (header.biSize < bmp::info_header_bytes)
    return refused("old-style BMP information header of " + std::to_string(header.biSize) +
                   " bytes (40 or more needed)");
  if (header.biBitCount != 4)
    return refused(std::to_string(header.biBitCount) + (header.biBitCount == 1 ? " bit" : " bits") +
                   " per pixel (only 16-colour bitmaps, 4 bits per pixel, can be drawn; convert it with pixprep bmp)");
  if (header.biCompression != bmp::compression_none)
    return refused(compression_name(header.biCompression) + " (only uncompressed bitmaps can be drawn)");
  // Summed in 64 bits, since a huge biSize would wrap in 32 and let a small offset through. With a
  // 40-byte information header the end is 14 + 40 = 54: offset 54 passes, 53 is refused.
  const std::uint64_t headers_end = std::uint64_t{bmp::file_header_bytes} + header.biSize;
  if (header.bfOffBits < headers_end)
    return refused("pixel data offset " + std::to_string(header.bfOffBits) + " lies inside the header");
  // An offset equal to the file's length passes, and drawing then fills with colour 0.
  if (header.bfOffBits > file_bytes)
    return refused("pixel data offset " + std::to_string(header.bfOffBits) + " is past the end of the file (" +
                   std::to_string(file_bytes) + " bytes)");
  return {};
}

}  // namespace pixnab
