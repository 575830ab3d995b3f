#pragma once
// The EGA's colours: a palette register holds a 6-bit colour value, bits 0-2 blue, green and
// red at two thirds of full strength, bits 3-5 the same at one third; and the values the
// registers hold after a mode is set. The emulated display shows them, and pixprep matches
// pictures to them.
#include <array>
#include <cstdint>

namespace ega {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A 6-bit colour value to RGB.
constexpr Rgb ega_to_rgb(std::uint8_t ega_value) {
  auto channel = [ega_value](int high_bit, int low_bit) {
    return static_cast<std::uint8_t>(((ega_value >> high_bit) & 1) * 0xAA + ((ega_value >> low_bit) & 1) * 0x55);
  };
  return Rgb{channel(2, 5), channel(1, 4), channel(0, 3)};
}

// A colour as one 0xRRGGBB word, as frames and the icon hold it.
constexpr std::uint32_t pack(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// The 16 palette registers after a mode is set: the CGA colours, brown (20) in place of dark
// yellow, then the bright ones.
inline constexpr std::array<std::uint8_t, 16> default_palette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace ega
