#pragma once
// The facts of a clip for scripts, one "name: value" line each:
//   width: W
//   height: H
//   length: L                 (the length field: the block's bytes and the two behind it)
//   fits 640x350: yes|no      (whether it can be put on that screen whole)
//   fits 640x480: yes|no
//   colours: I I ...          (the display indexes its pixels use, ascending)
#include <cstdint>
#include <span>
#include <string>

namespace pixprep {

// `clip` is a clip file's L bytes, as the reader checked them.
std::string describe_clip(std::span<const std::uint8_t> clip);

}  // namespace pixprep
