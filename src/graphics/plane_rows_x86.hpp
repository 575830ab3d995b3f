#pragma once
// The x86 versions of the plane row conversions, for plane_rows.cpp alone. Each converts the
// longest start of the row it has whole groups for and gives the plane bytes it did; the
// caller finishes the row.
#include <cstddef>
#include <cstdint>

#include "graphics/plane_rows.hpp"

#if defined(__SSE2__)
#define PLANE_ROWS_SSE2 1
#endif
// The AVX2 versions are compiled for any x86-64 build and chosen only on a processor that has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLANE_ROWS_AVX2 1
#endif

namespace plane_rows::x86 {

#if defined(PLANE_ROWS_SSE2)
std::size_t pack_sse2(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out);
std::size_t unpack_sse2(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
                        std::uint8_t* screen);
#endif
#if defined(PLANE_ROWS_AVX2)
bool has_avx2();
std::size_t pack_avx2(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out);
std::size_t unpack_avx2(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
                        std::uint8_t* screen);
// AVX2 and GFNI together.
bool has_gfni();
std::size_t unpack_gfni(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
                        std::uint8_t* screen);
#endif

}  // namespace plane_rows::x86
