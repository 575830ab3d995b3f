#include "pixnab/bmp_header.hpp"

#include <algorithm>

BITMAPFILEHEADER BMPHeader{};

namespace {

// Reads the header's fields in file order; a field beyond the given bytes reads as 0.
class HeaderCursor {
 public:
  explicit HeaderCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
  std::uint32_t u32() { return take(4); }

 private:
  std::uint32_t take(std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i, ++at_) {
      if (at_ < bytes_.size()) value |= static_cast<std::uint32_t>(bytes_[at_]) << (8 * i);
    }
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

BITMAPFILEHEADER parse_bmp_header(std::span<const std::uint8_t> bytes) {
  HeaderCursor in(bytes.first(std::min(bytes.size(), bmp_header_bytes)));
  BITMAPFILEHEADER h{};
  h.bfType = in.u16();
  h.bfSize = in.u32();
  h.bfReserved1 = in.u16();
  h.bfReserved2 = in.u16();
  h.bfOffBits = in.u32();
  h.biSize = in.u32();
  h.biWidth = in.u32();
  h.biHeight = in.u32();
  h.biPlanes = in.u16();
  h.biBitCount = in.u16();
  h.biCompression = in.u32();
  h.biSizeImage = in.u32();
  h.biXPelsPerMeter = in.u32();
  h.biYPelsPerMeter = in.u32();
  h.biClrUsed = in.u32();
  h.biClrImportant = in.u32();
  return h;
}
