#pragma once
// One input of each fuzz target, run through the same entry points as the programs use, with
// the checks that tell a fault from a refusal. The fuzz targets and the regression table both
// call these, so an input that once broke something is replayed exactly as the fuzzer ran it.
//
// Each returns done when every check held, else what went wrong. A crash, a leak or undefined
// behaviour is left to the sanitizers to report.
#include <cstdint>
#include <span>

#include "base/expected.hpp"

namespace fuzz_inputs {

// The bytes as a whole clip file: parse_clip, then the viewer on the headless host with the
// bytes as its file and a key to end its wait.
base::Expected<void> run_clip(std::span<const std::uint8_t> file_bytes);

// The bytes as a clip file given to pixprep's clip commands, as `pixprep info` and `pixprep
// png` (and the page's clip previews) take it: parse_clip, then, for a clip it accepts, the
// facts `info` prints and the PNG of each shape and colour form, at full size and as a
// preview. The facts must be the header's and the pixels' own, every PNG made at its size.
base::Expected<void> run_clip_commands(std::span<const std::uint8_t> file_bytes);

// The bytes as a bitmap file: the converter on the headless host, with Esc as the only input
// so that region selection returns after the first drawing pass.
base::Expected<void> run_bitmap(std::span<const std::uint8_t> file_bytes);

// putimage on a freshly started screen. The first bytes choose the call, the rest is the block:
inline constexpr std::size_t putimage_prefix_bytes = 6;
//   0-1  left, signed 16-bit little-endian      4  op, a signed byte
//   2-3  top, signed 16-bit little-endian       5  setup: bit 0 picks 640 x 350 (else 640 x 480);
//                                                  bit 1 moves the viewport origin to
//                                                  (10 k, 5 k) with k = setup >> 2
// Missing prefix bytes count as 0. The screen holds a known pattern beforehand, and afterwards
// must hold exactly what a plain bit-by-bit reading of the block layout gives; a block drawn
// whole is captured again with getimage and must give back its own bytes.
base::Expected<void> run_putimage(std::span<const std::uint8_t> bytes);

// The bytes as a picture file of any kind pixprep reads (BMP, PNM, JPEG, PNG, GIF, WebP,
// TIFF), read by the one route of the conversion: fitted to the screen, and, when small, at
// its own size too. A picture read must come out at the size its header and orientation give.
base::Expected<void> run_picture(std::span<const std::uint8_t> file_bytes);

}  // namespace fuzz_inputs
