// Thirty-two pixels at a time with AVX2: one byte shuffle does what SSE2 takes several
// instructions for, and one movemask collects four bytes of a plane. Only these functions are
// compiled for AVX2, so nothing of it runs on a processor without it.
#include "graphics/plane_rows_x86.hpp"

#if defined(PLANE_ROWS_AVX2)
#include <immintrin.h>

#include <cstring>

#define PLANE_ROWS_TARGET __attribute__((target("avx2")))

namespace plane_rows::x86 {

namespace {

PLANE_ROWS_TARGET __m256i combine(__m256i screen, __m256i block, Combine how) {
  switch (how) {
    case Combine::copy: return block;
    case Combine::exclusive_or: return _mm256_xor_si256(screen, block);
    case Combine::inclusive_or: return _mm256_or_si256(screen, block);
    case Combine::and_: return _mm256_and_si256(screen, block);
    case Combine::copy_inverted: return _mm256_xor_si256(block, _mm256_set1_epi8(0x0F));
  }
  return screen;
}

// One plane's four bytes at `row` as the bit `bit` of thirty-two pixels. Lane i takes plane byte
// i / 8 (each half of the broadcast holds all four) and keeps its bit 7 - i % 8.
PLANE_ROWS_TARGET __m256i plane_bits(const std::uint8_t* row, int bit) {
  const __m256i byte_of_lane =
      _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bit_of_lane = _mm256_set1_epi64x(0x0102040810204080);
  std::uint32_t bytes;
  std::memcpy(&bytes, row, sizeof bytes);
  const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bytes)), byte_of_lane);
  const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit_of_lane), bit_of_lane);  // all ones or 0
  return _mm256_and_si256(set, _mm256_set1_epi8(static_cast<char>(bit)));
}

}  // namespace

bool has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

PLANE_ROWS_TARGET std::size_t pack_avx2(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes,
                                        std::uint8_t* out) {
  // Each eight pixels reversed, so that the movemask puts the leftmost in bit 7 of its byte.
  const __m256i reverse_eights = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3,
                                                  2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  std::size_t k = 0;
  for (; 8 * k + 32 <= width; k += 4) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 8 * k));
    // Plane 3's bit to bit 7 of each byte (a word shift by 4 moves no bit into it from the
    // neighbouring byte), then each plane after it by doubling every byte.
    v = _mm256_slli_epi16(_mm256_shuffle_epi8(v, reverse_eights), 4);
    for (std::size_t plane_row = 0; plane_row < 4; ++plane_row) {
      const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
      std::memcpy(out + plane_row * plane_row_bytes + k, &bits, sizeof bits);  // little-endian, as x86 is
      v = _mm256_add_epi8(v, v);
    }
  }
  return k;
}

PLANE_ROWS_TARGET std::size_t unpack_avx2(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes,
                                          Combine how, std::uint8_t* screen) {
  std::size_t k = 0;
  for (; 8 * k + 32 <= width; k += 4) {
    // The four planes apart, then together: no plane waits for the one before it.
    const std::uint8_t* row = planes + k;
    __m256i pixels = _mm256_or_si256(
        _mm256_or_si256(plane_bits(row, 8), plane_bits(row + plane_row_bytes, 4)),
        _mm256_or_si256(plane_bits(row + 2 * plane_row_bytes, 2), plane_bits(row + 3 * plane_row_bytes, 1)));
    auto* dst = reinterpret_cast<__m256i*>(screen + 8 * k);
    if (how != Combine::copy) pixels = combine(_mm256_loadu_si256(dst), pixels, how);
    _mm256_storeu_si256(dst, pixels);
  }
  return k;
}

}  // namespace plane_rows::x86

#endif
