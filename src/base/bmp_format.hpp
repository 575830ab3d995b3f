#pragma once
// The facts of the BMP format that both its reader and its writer rely on.
#include <cstdint>

namespace bmp {

inline constexpr std::uint16_t signature = 0x4D42;  // "BM", least significant byte first
inline constexpr std::uint32_t file_header_bytes = 14;
inline constexpr std::uint32_t info_header_bytes = 40;  // the Windows header; later ones extend it
inline constexpr std::uint32_t headers_bytes = file_header_bytes + info_header_bytes;
inline constexpr std::uint32_t colour_entry_bytes = 4;  // blue, green, red, 0

// The compression field's methods.
inline constexpr std::uint32_t compression_none = 0;
inline constexpr std::uint32_t compression_rle8 = 1;
inline constexpr std::uint32_t compression_rle4 = 2;
inline constexpr std::uint32_t compression_bit_fields = 3;
inline constexpr std::uint32_t compression_jpeg = 4;
inline constexpr std::uint32_t compression_png = 5;
inline constexpr std::uint32_t compression_alpha_bit_fields = 6;

// Bytes of one stored row: its pixels, padded to a multiple of 4 bytes.
constexpr std::uint64_t row_bytes(std::uint64_t width, std::uint32_t bits_per_pixel = 4) {
  return (width * bits_per_pixel + 31) / 32 * 4;
}

}  // namespace bmp
