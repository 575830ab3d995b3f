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

// Thirty-two pixels with plane 3's bit in bit 7 of each byte, each eight reversed so that the
// movemask puts the leftmost in bit 7 of its plane byte. (A word shift by 4 moves no bit into
// bit 7 from the neighbouring byte; each plane after is reached by doubling every byte.)
PLANE_ROWS_TARGET __m256i plane_3_first(const std::uint8_t* pixels) {
  const __m256i reverse_eights = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3,
                                                  2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  return _mm256_slli_epi16(
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)), reverse_eights), 4);
}

}  // namespace

bool has_avx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

bool has_gfni() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("gfni") != 0;
  }();
  return has && has_avx2();
}

PLANE_ROWS_TARGET std::size_t pack_avx2(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes,
                                        std::uint8_t* out) {
  // Sixty-four pixels at a time where the row has them: one store of eight bytes for each plane.
  std::size_t k = 0;
  for (; 8 * k + 64 <= width; k += 8) {
    __m256i first = plane_3_first(pixels + 8 * k), second = plane_3_first(pixels + 8 * k + 32);
    for (std::size_t plane_row = 0; plane_row < 4; ++plane_row) {
      const std::uint64_t bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(first)) |
                                 std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(second))} << 32;
      std::memcpy(out + plane_row * plane_row_bytes + k, &bits, sizeof bits);  // little-endian, as x86 is
      first = _mm256_add_epi8(first, first);
      second = _mm256_add_epi8(second, second);
    }
  }
  for (; 8 * k + 32 <= width; k += 4) {
    __m256i v = plane_3_first(pixels + 8 * k);
    for (std::size_t plane_row = 0; plane_row < 4; ++plane_row) {
      const auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
      std::memcpy(out + plane_row * plane_row_bytes + k, &bits, sizeof bits);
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

// With GFNI, one instruction turns eight pixels' four plane bytes into their eight colour
// indexes: it multiplies each byte of its first operand by a bit matrix, the four plane bytes
// here, so that byte i, the lone bit of pixel i, picks out that pixel's bit of every plane.
__attribute__((target("avx2,gfni"))) std::size_t unpack_gfni(const std::uint8_t* planes, std::uint32_t width,
                                                             std::size_t plane_row_bytes, Combine how,
                                                             std::uint8_t* screen) {
  const __m256i pixel_bits = _mm256_set1_epi64x(0x0102040810204080);
  std::size_t k = 0;
  for (; 8 * k + 32 <= width; k += 4) {
    const auto four_bytes = [&](std::size_t plane_row) {
      std::uint32_t bytes;
      std::memcpy(&bytes, planes + plane_row * plane_row_bytes + k, sizeof bytes);
      return _mm_cvtsi32_si128(static_cast<int>(bytes));
    };
    // Byte g of each plane row together, planes 3 to 0: one word for each eight pixels.
    const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(four_bytes(0), four_bytes(1)),
                                             _mm_unpacklo_epi8(four_bytes(2), four_bytes(3)));
    // Each the matrix's rows 4 to 7 (rows 0 to 3, zero, give the indexes' high bits), so that
    // row 7 - p is plane p.
    const __m256i matrices = _mm256_slli_epi64(_mm256_cvtepu32_epi64(words), 32);
    __m256i pixels = _mm256_gf2p8affine_epi64_epi8(pixel_bits, matrices, 0);
    auto* dst = reinterpret_cast<__m256i*>(screen + 8 * k);
    if (how != Combine::copy) pixels = combine(_mm256_loadu_si256(dst), pixels, how);
    _mm256_storeu_si256(dst, pixels);
  }
  return k;
}

}  // namespace plane_rows::x86

#endif
