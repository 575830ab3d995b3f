#pragma once
// Clip files (".rvx"): a 4-byte little-endian length L, then L bytes: one image block and the
// two bytes behind it, which have no meaning. No signature, no palette.
//
// The writer writes a new file beside the target and renames it over the target only when
// every byte is written and flushed, so a failed save never harms an existing clip and leaves
// no partial file. The reader checks every length against the bytes really read.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/expected.hpp"

namespace clip {

// The length L before the block: the file's size is this and L.
inline constexpr std::size_t length_field_bytes = 4;

// Checks and takes apart the bytes of a whole clip file: the L bytes behind the length (block
// and trailing bytes), or the reason the file is not a sound clip file.
base::Expected<std::vector<std::uint8_t>> parse_clip(std::span<const std::uint8_t> file_bytes);
// Reads and checks the named file (the reason names what is wrong, not the file). Only a
// regular file is read.
base::Expected<std::vector<std::uint8_t>> read_clip_file(const std::string& name);

// The bytes of a whole clip file holding `block_and_trailing` (the block and the two bytes
// behind it): its length as 4 bytes, then those bytes.
std::vector<std::uint8_t> encode_clip(std::span<const std::uint8_t> block_and_trailing);

// Writes `size` as 4 bytes, then the first `size` bytes of `bitmap`; on failure the reason (as
// strerror gives it) and nothing is written.
base::Expected<void> write_clip_file(const std::string& name, std::uint32_t size, std::span<const std::uint8_t> bitmap);

}  // namespace clip
