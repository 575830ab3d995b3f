#pragma once
// The orientation a photograph's EXIF data records (tag 0x0112 of its first image directory),
// read with our own byte reader. EXIF is a small TIFF structure: "II" (little-endian) or "MM"
// (big-endian), the number 42, the offset of the first directory; a directory is a count of
// 12-byte entries (tag, type, count, value or offset).
#include <cstdint>
#include <optional>
#include <span>

#include "pixprep/reading/orientation.hpp"

namespace pixprep {

// The orientation in EXIF data, given from its TIFF header on (an "Exif\0\0" prefix, as a
// JPEG's APP1 segment and some WebP files have it, is passed over). Nothing when the data
// holds no orientation or is damaged: a picture with a bad EXIF block is shown as stored, as
// viewers do.
std::optional<Orientation> exif_orientation(std::span<const std::uint8_t> exif);

}  // namespace pixprep
