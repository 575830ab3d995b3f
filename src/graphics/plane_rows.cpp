// Eight pixels at a time in portable code, more where the processor has vector instructions
// (plane_rows_sse2.cpp, plane_rows_avx2.cpp), so that a full-width block costs a small multiple
// of a plain copy of its pixels.
#include "graphics/plane_rows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "graphics/plane_rows_x86.hpp"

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

// The row from plane byte `k` (pixel 8k) on, eight pixels at a time.
void pack_from(std::size_t k, const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes,
               std::uint8_t* out) {
  const std::size_t whole = width / 8;
  for (; k < whole; ++k) pack_eight(load_le64(pixels + 8 * k), plane_row_bytes, out + k);
  if (width % 8 != 0) pack_rest(pixels + 8 * whole, width % 8, plane_row_bytes, out + whole);
}

void unpack_from(std::size_t k, const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes,
                 Combine how, std::uint8_t* screen) {
  const std::size_t whole = width / 8;
  for (; k < whole; ++k) {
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

constexpr Instructions every_version[] = {Instructions::portable, Instructions::sse2, Instructions::avx2,
                                          Instructions::gfni};

// The best version the processor has, no better than `at_most`.
Instructions best_supported(Instructions at_most) {
  for (auto with = static_cast<int>(at_most); with > 0; --with)
    if (supported(static_cast<Instructions>(with))) return static_cast<Instructions>(with);
  return Instructions::portable;
}

}  // namespace

std::string_view name(Instructions with) {
  switch (with) {
    case Instructions::portable: return "portable";
    case Instructions::sse2: return "sse2";
    case Instructions::avx2: return "avx2";
    case Instructions::gfni: return "gfni";
  }
  return "";
}

Instructions in_use() {
  static const Instructions chosen = [] {
    Instructions at_most = Instructions::gfni;
    if (const char* named = std::getenv("PLANE_ROWS_AT_MOST"))
      for (Instructions with : every_version)
        if (name(with) == named) at_most = with;
    return best_supported(at_most);
  }();
  return chosen;
}

bool supported(Instructions with) {
  switch (with) {
    case Instructions::portable: return true;
    case Instructions::sse2:
#if defined(PLANE_ROWS_SSE2)
      return true;
#else
      return false;
#endif
    case Instructions::avx2:
#if defined(PLANE_ROWS_AVX2)
      return x86::has_avx2();
#else
      return false;
#endif
    case Instructions::gfni:
#if defined(PLANE_ROWS_AVX2)
      return x86::has_gfni();
#else
      return false;
#endif
  }
  return false;
}

namespace {

// A whole row in one version. Each leaves what is too short for its groups to the next one down.
template <Instructions with>
void pack_row(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out) {
  std::size_t k = 0;
#if defined(PLANE_ROWS_AVX2)
  if constexpr (with == Instructions::avx2 || with == Instructions::gfni)
    k = x86::pack_avx2(pixels, width, plane_row_bytes, out);
#endif
#if defined(PLANE_ROWS_SSE2)
  if constexpr (with != Instructions::portable)
    k += x86::pack_sse2(pixels + 8 * k, static_cast<std::uint32_t>(width - 8 * k), plane_row_bytes, out + k);
#endif
  pack_from(k, pixels, width, plane_row_bytes, out);
}

template <Instructions with>
void unpack_row(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
                std::uint8_t* screen) {
  std::size_t k = 0;
#if defined(PLANE_ROWS_AVX2)
  if constexpr (with == Instructions::avx2) k = x86::unpack_avx2(planes, width, plane_row_bytes, how, screen);
  if constexpr (with == Instructions::gfni) k = x86::unpack_gfni(planes, width, plane_row_bytes, how, screen);
#endif
#if defined(PLANE_ROWS_SSE2)
  if constexpr (with != Instructions::portable)
    k += x86::unpack_sse2(planes + k, static_cast<std::uint32_t>(width - 8 * k), plane_row_bytes, how, screen + 8 * k);
#endif
  unpack_from(k, planes, width, plane_row_bytes, how, screen);
}

using PackRow = decltype(&pack_row<Instructions::portable>);
using UnpackRow = decltype(&unpack_row<Instructions::portable>);

// A version the build has no code for runs the ones below it that it has. One the processor
// lacks must not be asked for: supported() tells.
PackRow pack_row_for(Instructions with) {
  switch (with) {
    case Instructions::portable: return pack_row<Instructions::portable>;
    case Instructions::sse2: return pack_row<Instructions::sse2>;
    case Instructions::avx2: return pack_row<Instructions::avx2>;
    case Instructions::gfni: return pack_row<Instructions::gfni>;
  }
  return pack_row<Instructions::portable>;
}

UnpackRow unpack_row_for(Instructions with) {
  switch (with) {
    case Instructions::portable: return unpack_row<Instructions::portable>;
    case Instructions::sse2: return unpack_row<Instructions::sse2>;
    case Instructions::avx2: return unpack_row<Instructions::avx2>;
    case Instructions::gfni: return unpack_row<Instructions::gfni>;
  }
  return unpack_row<Instructions::portable>;
}

}  // namespace

void pack(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out,
          Instructions with) {
  pack_row_for(with)(pixels, width, plane_row_bytes, out);
}

// The version in use is looked up once: a block calls these for every row.
void pack(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out) {
  static const PackRow row = pack_row_for(in_use());
  row(pixels, width, plane_row_bytes, out);
}

void unpack(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
            std::uint8_t* screen, Instructions with) {
  unpack_row_for(with)(planes, width, plane_row_bytes, how, screen);
}

void unpack(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
            std::uint8_t* screen) {
  static const UnpackRow row = unpack_row_for(in_use());
  row(planes, width, plane_row_bytes, how, screen);
}

}  // namespace plane_rows
