// Sixty-four pixels at a time with SSE2, which every x86-64 processor has, the rest of a row
// sixteen (packing) or thirty-two (unpacking) at a time. Sixty-four pixels of four bits are two
// registers: the conversion is a fixed reordering of their 256 bits. SSE2 has no byte shuffle,
// but its interleavings move whole bytes cheaply, and three trades of bits between the two
// registers move the rest: each moves a bit of a pixel's number from where the byte is to where
// the bit is in its byte.
#include "graphics/plane_rows_x86.hpp"

#if defined(PLANE_ROWS_SSE2)
#include <emmintrin.h>

#include <cstring>

namespace plane_rows::x86 {

namespace {

// The low and high halves of `first` and `second` interleaved in pieces of `bits`.
template <int bits>
void interleave(__m128i first, __m128i second, __m128i& low, __m128i& high) {
  if constexpr (bits == 8) low = _mm_unpacklo_epi8(first, second), high = _mm_unpackhi_epi8(first, second);
  if constexpr (bits == 16) low = _mm_unpacklo_epi16(first, second), high = _mm_unpackhi_epi16(first, second);
  if constexpr (bits == 32) low = _mm_unpacklo_epi32(first, second), high = _mm_unpackhi_epi32(first, second);
  if constexpr (bits == 64) low = _mm_unpacklo_epi64(first, second), high = _mm_unpackhi_epi64(first, second);
}

// In every byte, the bits whose place has bit `place_bit` set in `high` traded with those that
// have it clear in `low`: bit 5 of a byte of `high` with bit 1 of the same byte of `low`, when
// `place_bit` is 2.
template <int place_bit>
void trade(__m128i& high, __m128i& low) {
  constexpr int distance = 1 << place_bit;
  const __m128i lower = _mm_set1_epi8(place_bit == 0 ? 0x55 : place_bit == 1 ? 0x33 : 0x0F);
  const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi16(high, distance), low), lower);
  low = _mm_xor_si128(low, t);
  high = _mm_xor_si128(high, _mm_slli_epi16(t, distance));
}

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
  const __m128i low_nibbles = _mm_set1_epi8(0x0F), high_nibbles = _mm_set1_epi8(static_cast<char>(0xF0));
  const auto load = [&](std::size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 8 * k)); };
  // Only the colour index bits count, as in the portable code.
  const auto pair = [&](std::size_t high, std::size_t low) {
    return _mm_or_si128(_mm_and_si128(_mm_slli_epi16(load(high), 4), high_nibbles),
                        _mm_and_si128(load(low), low_nibbles));
  };
  std::size_t k = 0;
  for (; 8 * k + 64 <= width; k += 8) {
    // Pixels 16 to 31 in the high nibbles over 0 to 15, 48 to 63 over 32 to 47; then the shortest
    // run of interleavings and trades found that leaves plane rows 0 and 1 in `a`, 2 and 3 in `b`.
    __m128i a = pair(k + 2, k), b = pair(k + 6, k + 4);
    interleave<8>(a, b, a, b);
    interleave<8>(a, b, a, b);
    trade<2>(b, a);
    interleave<16>(b, a, a, b);
    interleave<64>(a, b, a, b);
    trade<0>(b, a);
    interleave<64>(a, b, a, b);
    trade<1>(b, a);
    // Eight bytes from each half of a register, stored with no alignment asked of the rows.
    const auto row = [&](std::size_t plane_row) { return out + plane_row * plane_row_bytes + k; };
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row(0)), a);
    _mm_storeh_pi(reinterpret_cast<__m64*>(row(1)), _mm_castsi128_ps(a));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row(2)), b);
    _mm_storeh_pi(reinterpret_cast<__m64*>(row(3)), _mm_castsi128_ps(b));
  }
  // After reversing the order of each eight, bit 7 of every byte, shifted in from bit p, is one
  // plane's two bytes, as the movemask instruction collects them.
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

namespace {

// The bulk of a row, one loop for each way of combining, so that no group of pixels asks which.
template <Combine how>
std::size_t unpack_sixty_fours(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes,
                               std::uint8_t* screen) {
  const __m128i low_nibbles = _mm_set1_epi8(0x0F);
  const auto draw = [&](std::size_t k, __m128i block) {
    auto* dst = reinterpret_cast<__m128i*>(screen + 8 * k);
    if constexpr (how != Combine::copy) block = combine(_mm_loadu_si128(dst), block, how);
    _mm_storeu_si128(dst, block);
  };
  std::size_t k = 0;
  for (; 8 * k + 64 <= width; k += 8) {
    // Eight bytes of two plane rows in one register.
    const auto rows = [&](std::size_t plane_row) {
      const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes + plane_row * plane_row_bytes + k));
      const auto* second = reinterpret_cast<const __m64*>(planes + (plane_row + 1) * plane_row_bytes + k);
      return _mm_castps_si128(_mm_loadh_pi(_mm_castsi128_ps(first), second));
    };
    // The same reordering backwards, by a shorter run: two trades and two interleavings, then
    // each register's nibbles split apart (which does the third trade's work) and interleaved
    // into sixteen pixels.
    __m128i a = rows(0), b = rows(2);
    trade<1>(b, a);
    interleave<8>(a, b, a, b);
    trade<0>(b, a);
    interleave<8>(a, b, a, b);
    const __m128i a_low = _mm_and_si128(a, low_nibbles), a_high = _mm_and_si128(_mm_srli_epi16(a, 4), low_nibbles);
    const __m128i b_low = _mm_and_si128(b, low_nibbles), b_high = _mm_and_si128(_mm_srli_epi16(b, 4), low_nibbles);
    draw(k, _mm_unpacklo_epi32(a_high, a_low));
    draw(k + 2, _mm_unpackhi_epi32(a_high, a_low));
    draw(k + 4, _mm_unpacklo_epi32(b_high, b_low));
    draw(k + 6, _mm_unpackhi_epi32(b_high, b_low));
  }
  return k;
}

}  // namespace

std::size_t unpack_sse2(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
                        std::uint8_t* screen) {
  std::size_t k = 0;
  switch (how) {
    case Combine::copy: k = unpack_sixty_fours<Combine::copy>(planes, width, plane_row_bytes, screen); break;
    case Combine::exclusive_or:
      k = unpack_sixty_fours<Combine::exclusive_or>(planes, width, plane_row_bytes, screen);
      break;
    case Combine::inclusive_or:
      k = unpack_sixty_fours<Combine::inclusive_or>(planes, width, plane_row_bytes, screen);
      break;
    case Combine::and_: k = unpack_sixty_fours<Combine::and_>(planes, width, plane_row_bytes, screen); break;
    case Combine::copy_inverted:
      k = unpack_sixty_fours<Combine::copy_inverted>(planes, width, plane_row_bytes, screen);
      break;
  }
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
