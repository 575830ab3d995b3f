#pragma once
// Conversion between a row of screen pixels (one colour index per byte) and the four plane
// rows of an image block (planes 3, 2, 1, 0, each `plane_row_bytes` long, leftmost pixel in
// bit 7). For the graphics library's own block operations.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plane_rows {

enum class Combine : std::uint8_t { copy, exclusive_or, inclusive_or, and_, copy_inverted };

// The instruction sets the conversions have a version for, each needing the ones before it
// (gfni: AVX2 with the Galois field instructions, which unpack differently; packing is AVX2's).
// Every version gives the same bytes.
enum class Instructions : std::uint8_t { portable, sse2, avx2, gfni };
bool supported(Instructions with);
std::string_view name(Instructions with);  // "portable", "sse2", "avx2", "gfni"

// The version the plain functions below use: the best one the processor has, or no better than
// the one the environment variable PLANE_ROWS_AT_MOST names, so that a benchmark or a test can
// measure a processor with less. Read once.
Instructions in_use();

// Packs `width` pixels into the four plane rows at `out`; unused low bits are written as 0.
void pack(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out);
void pack(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out,
          Instructions with);

// Draws the four plane rows at `planes` onto `width` screen pixels, combining each block pixel
// with the screen pixel as `how` says. Screen pixels past `width` are never touched.
void unpack(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
            std::uint8_t* screen);
void unpack(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
            std::uint8_t* screen, Instructions with);

}  // namespace plane_rows
