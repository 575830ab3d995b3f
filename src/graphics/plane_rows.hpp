#pragma once
// Conversion between a row of screen pixels (one colour index per byte) and the four plane
// rows of an image block (planes 3, 2, 1, 0, each `plane_row_bytes` long, leftmost pixel in
// bit 7). For the graphics library's own block operations.
#include <cstddef>
#include <cstdint>

namespace plane_rows {

// Packs `width` pixels into the four plane rows at `out`; unused low bits are written as 0.
void pack(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out);
// The same with no processor-specific instructions (what pack uses where it has none).
void pack_portable(const std::uint8_t* pixels, std::uint32_t width, std::size_t plane_row_bytes, std::uint8_t* out);

enum class Combine : std::uint8_t { copy, exclusive_or, inclusive_or, and_, copy_inverted };

// Draws the four plane rows at `planes` onto `width` screen pixels, combining each block pixel
// with the screen pixel as `how` says. Screen pixels past `width` are never touched.
void unpack(const std::uint8_t* planes, std::uint32_t width, std::size_t plane_row_bytes, Combine how,
            std::uint8_t* screen);

}  // namespace plane_rows
