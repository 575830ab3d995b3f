#include "pixnab/bmp_header.hpp"

#include <algorithm>
#include <array>
#include <cassert>

#include "base/byte_reader.hpp"

BITMAPFILEHEADER BMPHeader{};

BITMAPFILEHEADER parse_bmp_header(std::span<const std::uint8_t> bytes) {
  // A short file reads as if zeros followed its last byte: the check that comes next names
  // the header cut short, and the fields it looks at first are the ones present.
  std::array<std::uint8_t, bmp_header_bytes> padded{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), bmp_header_bytes), padded.begin());

  BITMAPFILEHEADER h{};
  const base::Expected<void> read = base::ByteReader(padded).read_fields(
      h.bfType, h.bfSize, h.bfReserved1, h.bfReserved2, h.bfOffBits, h.biSize, h.biWidth, h.biHeight, h.biPlanes,
      h.biBitCount, h.biCompression, h.biSizeImage, h.biXPelsPerMeter, h.biYPelsPerMeter, h.biClrUsed,
      h.biClrImportant);
  assert(read.ok());  // the fields fill the padded header exactly
  (void)read;
  return h;
}
