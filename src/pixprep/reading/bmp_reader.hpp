#pragma once
// BMP files on our own byte reader: palette bitmaps of 1, 4 or 8 bits a pixel, uncompressed
// or run-length compressed (RLE8, RLE4), and true-colour ones of 16, 24 or 32 bits (their
// channels at the default places or where the bit-field masks put them), with the Windows
// information header of 40 bytes or a later, longer one, or OS/2's old one of 12 bytes.
//
// Layout read: the 14-byte file header ("BM", file size, two reserved words, pixel data
// offset), the information header (its size first; then width, height, planes, bit count,
// compression, image size, two resolutions, colours used, colours important; from 52 bytes
// the red, green, blue masks, from 56 the alpha mask), the colour table or the masks right
// after the 40 bytes, and rows from the bottom up (top-down when the height is negative),
// each padded to 4 bytes, the leftmost pixel in the high bits of a byte.
#include <cstdint>
#include <span>

#include "pixprep/reading/picture_reader.hpp"

namespace pixprep {

// Whether the bytes begin as a BMP file.
bool looks_like_bmp(std::span<const std::uint8_t> file);

// A reader of the bitmap's rows, or why the file is not a bitmap pixprep reads. The bytes
// must outlive the reader.
Expected<PictureReaderPointer> open_bmp(std::span<const std::uint8_t> file);

}  // namespace pixprep
