// Sixteen pixels packed, thirty-two unpacked at a time with SSE2, which every x86-64 processor has.
#include "graphics/plane_rows_x86.hpp"

#if defined(PLANE_ROWS_SSE2)
#include <emmintrin.h>

#include <cstring>

namespace plane_rows::x86 {

namespace {

const __m128i bit_of_lane = _mm_set_epi8(0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, static_cast<char>(0x80), 0x01, 0x02,
                                         0x04, 0x08, 0x10, 0x20, 0x40, static_cast<char>(0x80));

// Sixteen pixels from `planes`: the lanes of `plane_3` to `plane_0` each hold the plane byte of
// their pixel; lane i keeps the plane's bit where that byte has bit 7 - i % 8 set.
__m128i assemble(__m128i plane_3, __m128i plane_2, __m128i plane_1, __m128i plane_0) {
  const auto bit = [](__m128i bytes) { return _mm_min_epu8(_mm_and_si128(bytes, bit_of_lane), _mm_set1_epi8(1)); };
  __m128i pixels = bit(plane_3);
  pixels = _mm_or_si128(_mm_slli_epi16(pixels, 1), bit(plane_2));
  pixels = _mm_or_si128(_mm_slli_epi16(pixels, 1), bit(plane_1));
  return _mm_or_si128(_mm_slli_epi16(pixels, 1), bit(plane_0));
}

// Thirty-two block pixels from four bytes of each plane. The sixteen bytes are interleaved
// until each plane byte fills the eight lanes of its pixels.
void unpack_thirty_two(const std::uint8_t* planes, std::size_t plane_row_bytes, __m128i& first, __m128i& second) {
  const auto four_bytes = [&](std::size_t plane_row) {
    std::uint32_t bytes;
    std::memcpy(&bytes, planes + plane_row * plane_row_bytes, sizeof bytes);
    return _mm_cvtsi32_si128(static_cast<int>(bytes));
  };
  // Pairs of bytes (k, k+1) and (k+2, k+3) of planes 3, 2, 1, 0: [3a 2a 1a 0a 3b 2b 1b 0b].
  const __m128i planes_3_2 = _mm_unpacklo_epi16(four_bytes(0), four_bytes(1));
  const __m128i planes_1_0 = _mm_unpacklo_epi16(four_bytes(2), four_bytes(3));
  const __m128i pairs = _mm_unpacklo_epi32(planes_3_2, planes_1_0);
  const auto sixteen = [](__m128i pairs) {
    const __m128i doubled = _mm_unpacklo_epi8(pairs, pairs);
    const __m128i high = _mm_unpacklo_epi16(doubled, doubled);  // planes 3 and 2, each byte four times
    const __m128i low = _mm_unpackhi_epi16(doubled, doubled);   // planes 1 and 0
    return assemble(_mm_unpacklo_epi32(high, high), _mm_unpackhi_epi32(high, high), _mm_unpacklo_epi32(low, low),
                    _mm_unpackhi_epi32(low, low));
  };
  first = sixteen(pairs);
  second = sixteen(_mm_unpackhi_epi64(pairs, pairs));
}

__m128i combine(__m128i screen, __m128i block, Combine how) {
  switch (how) {
    case Combine::copy: return block;
    case Combine::exclusive_or: return _mm_xor_si128(screen, block);
    case Combine::inclusive_or: return _mm_or_si128(screen, block);
    case Combine::and_: return _mm_and_si128(screen, block);
    case Combine::copy_inverted: return _mm_xor_si128(block, _mm_set1_epi8(0x0F));
  }
  return screen;
}

}  // namespace

std::size_t pack_sse2(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out) {
  // After reversing the order of each eight, bit 7 of every byte, shifted in from bit p, is one
  // plane's two bytes, as the movemask instruction collects them.
  std::size_t k = 0;
  for (; 8 * k + 16 <= width; k += 2) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 8 * k));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    const auto put = [&](std::size_t plane_row, int shift) {
      const auto bits = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_slli_epi64(v, shift)));
      out[plane_row * plane_row_bytes + k] = static_cast<std::uint8_t>(bits);
      out[plane_row * plane_row_bytes + k + 1] = static_cast<std::uint8_t>(bits >> 8);
    };
    put(0, 4);  // plane 3
    put(1, 5);
    put(2, 6);
    put(3, 7);  // plane 0
  }
  return k;
}

std::size_t unpack_sse2(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
                        std::uint8_t* screen) {
  std::size_t k = 0;
  for (; 8 * k + 32 <= width; k += 4) {
    auto* dst = reinterpret_cast<__m128i*>(screen + 8 * k);
    __m128i first, second;
    unpack_thirty_two(planes + k, plane_row_bytes, first, second);
    if (how != Combine::copy) {
      first = combine(_mm_loadu_si128(dst), first, how);
      second = combine(_mm_loadu_si128(dst + 1), second, how);
    }
    _mm_storeu_si128(dst, first);
    _mm_storeu_si128(dst + 1, second);
  }
  return k;
}

}  // namespace plane_rows::x86

#endif
