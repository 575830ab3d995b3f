// Eight or sixteen pixels are packed or unpacked at a time, so that a full-width block costs a
// small multiple of a plain copy of its pixels.
#include "graphics/plane_rows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plane_rows {

namespace {

constexpr std::uint64_t low_bit_of_each_byte = 0x0101010101010101;

// Eight pixels as one word, pixel i in byte i (bits 8i to 8i + 7) whatever the host's order.
std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

void store_le64(std::uint8_t* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, sizeof v);
}

// Bit `plane` of eight pixels (pixel i in byte i) as one plane byte, pixel 0 in bit 7. The
// multiplication moves bit 0 of byte i to bit 63 - i, and no two of its terms collide.
std::uint8_t gather_plane(std::uint64_t pixels, int plane) {
  return static_cast<std::uint8_t>((((pixels >> plane) & low_bit_of_each_byte) * 0x8040201008040201) >> 56);
}

void pack_eight(std::uint64_t pixels, std::size_t plane_row_bytes, std::uint8_t* out) {
  out[0] = gather_plane(pixels, 3);
  out[plane_row_bytes] = gather_plane(pixels, 2);
  out[2 * plane_row_bytes] = gather_plane(pixels, 1);
  out[3 * plane_row_bytes] = gather_plane(pixels, 0);
}

// The pixels past the width are taken as 0, so the unused bits of the last byte are 0.
void pack_rest(const std::uint8_t* pixels, std::uint32_t count, std::size_t plane_row_bytes, std::uint8_t* out) {
  std::uint8_t last[8] = {};
  std::copy_n(pixels, count, last);
  pack_eight(load_le64(last), plane_row_bytes, out);
}

// Plane byte b spread out, shifted to plane p: bit 7 - i of b becomes bit p of byte i.
constexpr std::array<std::array<std::uint64_t, 256>, 4> make_spread_tables() {
  std::array<std::array<std::uint64_t, 256>, 4> tables{};
  for (int p = 0; p < 4; ++p)
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) tables[p][b] |= std::uint64_t{1} << (8 * i + p);
  return tables;
}
constexpr auto spread = make_spread_tables();

std::uint64_t unpack_eight(const std::uint8_t* planes, std::size_t plane_row_bytes) {
  return spread[3][planes[0]] | spread[2][planes[plane_row_bytes]] | spread[1][planes[2 * plane_row_bytes]] |
         spread[0][planes[3 * plane_row_bytes]];
}

std::uint64_t combine(std::uint64_t screen, std::uint64_t block, Combine how) {
  switch (how) {
    case Combine::copy: return block;
    case Combine::exclusive_or: return screen ^ block;
    case Combine::inclusive_or: return screen | block;
    case Combine::and_: return screen & block;
    case Combine::copy_inverted: return block ^ (0x0F * low_bit_of_each_byte);
  }
  return screen;
}

}  // namespace

void pack_portable(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out) {
  const std::uint32_t whole = width / 8;
  for (std::uint32_t k = 0; k < whole; ++k) pack_eight(load_le64(pixels + 8 * k), plane_row_bytes, out + k);
  if (width % 8 != 0) pack_rest(pixels + 8 * whole, width % 8, plane_row_bytes, out + whole);
}

void pack(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out) {
#if defined(__SSE2__)
  // Sixteen pixels at a time: after reversing the order of each eight, bit 7 of every byte,
  // shifted in from bit p, is one plane's two bytes, as the movemask instruction collects them.
  std::uint32_t k = 0;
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
  pack_portable(pixels + 8 * k, width - 8 * k, plane_row_bytes, out + k);
#else
  pack_portable(pixels, width, plane_row_bytes, out);
#endif
}

#if defined(__SSE2__)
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
  const auto four_bytes = [&](int plane_row) {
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
#endif

void unpack(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
            std::uint8_t* screen) {
  std::uint32_t start = 0;
#if defined(__SSE2__)
  for (; 8 * start + 32 <= width; start += 4) {
    auto* dst = reinterpret_cast<__m128i*>(screen + 8 * start);
    __m128i first, second;
    unpack_thirty_two(planes + start, plane_row_bytes, first, second);
    if (how != Combine::copy) {
      first = combine(_mm_loadu_si128(dst), first, how);
      second = combine(_mm_loadu_si128(dst + 1), second, how);
    }
    _mm_storeu_si128(dst, first);
    _mm_storeu_si128(dst + 1, second);
  }
#endif
  const std::uint32_t whole = width / 8;
  for (std::uint32_t k = start; k < whole; ++k) {
    std::uint8_t* dst = screen + 8 * k;
    const std::uint64_t block = unpack_eight(planes + k, plane_row_bytes);
    store_le64(dst, how == Combine::copy ? block : combine(load_le64(dst), block, how));
  }
  if (const std::uint32_t rest = width % 8; rest != 0) {
    // Only the pixels the block has: its unused bits never reach the screen.
    std::uint8_t* dst = screen + 8 * whole;
    std::uint8_t current[8] = {};
    std::copy_n(dst, rest, current);
    std::uint8_t drawn[8];
    store_le64(drawn, combine(load_le64(current), unpack_eight(planes + whole, plane_row_bytes), how));
    std::copy_n(drawn, rest, dst);
  }
}

}  // namespace plane_rows
