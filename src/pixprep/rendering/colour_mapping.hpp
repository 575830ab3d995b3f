#pragma once
// Turning pictures into pixels of the fixed display palette: a palette picture through its own
// colour table, a true-colour picture pixel by pixel, optionally with error diffusion.
#include <array>
#include <cstdint>
#include <vector>

#include "pixprep/image.hpp"

namespace pixprep {

// How a true-colour picture becomes display colours: the perceptually nearest colour of each
// pixel; Floyd-Steinberg error diffusion in sRGB; or direct binary search against a model of
// the eye (binary_search_dither.hpp), the best looking and the default.
enum class Dithering { none, floyd_steinberg, binary_search };

// For each entry of a colour table, the display index of the perceptually nearest colour. A table whose
// colours are the display colours in another order is so remapped exactly.
std::vector<std::uint8_t> remap_table(const std::vector<Rgb>& table);

// The picture's indexes through remap_table: display indexes, same size.
IndexedImage remap_to_display(const IndexedImage& image);

// Each pixel to its perceptually nearest display colour (nearest_perceptual_index), or with
// Floyd-Steinberg error diffusion (errors carried 7/16 right, 3/16 down-left, 5/16 down,
// 1/16 down-right, row by row left to right, the redmean nearest colour), or by direct binary
// search.
IndexedImage map_to_display(const RgbImage& image, Dithering dithering);

// The colours of an indexed picture, through its own table.
RgbImage expand(const IndexedImage& image);

// An indexed picture whose table is the display colours.
IndexedImage with_display_table(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> indexes);

}  // namespace pixprep
