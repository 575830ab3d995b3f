#pragma once
// Clip files (".rvx"): a 4-byte little-endian length L, then L bytes: one image block and the
// two bytes behind it, which have no meaning. No signature, no palette.
//
// The writer writes a new file beside the target and renames it over the target only when
// every byte is written and flushed, so a failed save never harms an existing clip and leaves
// no partial file. The reader checks every length against the bytes really read.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace clip {

struct ReadResult {
  std::vector<std::uint8_t> block;  // the L bytes behind the length: block and trailing bytes
  std::string error;                // empty when the file is a sound clip file; else the reason
  bool ok() const { return error.empty(); }
};

// Checks and takes apart the bytes of a whole clip file.
ReadResult parse_clip(std::span<const std::uint8_t> file_bytes);
// Reads and checks the named file (the reason names what is wrong, not the file).
ReadResult read_clip_file(const std::string& name);

// Writes `size` as 4 bytes, then the first `size` bytes of `bitmap`. Returns an empty string
// on success, else the reason (as strerror gives it) and nothing is written.
std::string write_clip_file(const std::string& name, std::uint32_t size, std::span<const std::uint8_t> bitmap);

}  // namespace clip
