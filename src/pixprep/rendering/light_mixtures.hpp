#pragma once
// How a colour between the sixteen is mixed from the few display colours around it, in the
// light they send out. Pixels too small to tell apart average as light, so a colour is shown
// by display colours whose light, in the right shares, adds up to its own; of all such sets,
// the one whose colours stray least from it by the eye's measure (OKLab, chroma counted
// twice), each counted by its share. Greys so mix from greys, pink from light red and white
// (not from yellow and light magenta, which send out the same light), and a pale warm grey
// from light grey, white and a little yellow rather than from brown and green. A colour the
// sixteen cannot mix (a pure red, an orange) is first given the nearest one they can, by
// CIEDE2000, found along lines towards the greys.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pixprep/image.hpp"
#include "pixprep/rendering/opponent_light.hpp"

namespace pixprep {

struct Mixture {
  std::uint8_t count = 0;                 // 1 to 4 colours
  std::array<std::uint8_t, 4> colours{};  // display indexes, darkest first
  std::array<float, 4> shares{};          // of the light, summing to 1
  OpponentLight light{};                  // what they send out together
};

// A mixture has no colour's share below this but a grey's: a colour a pixel in fifty would
// take is speckle, not tone, so it is left out and the others mixed again (where they can mix
// the colour alone), unless leaving it out would move the colour by over 3 CIEDE2000 (a dark
// colour, whose hue comes from a per cent or two of a colour).
inline constexpr float least_share = 0.02f;

// The mixture for a colour. A display colour is a mixture of itself alone.
Mixture mixture_for(Rgb colour);

// The mixtures of one picture's colours, each worked out once. A colour mixes from the colours
// of the first mixture worked out in its neighbourhood (the same 64 levels of each channel)
// where those can mix it (with its own shares): nearly the same mixture as mixture_for, found
// in a fraction of the time, and the same for the same picture.
class MixtureCache {
 public:
  // The number of the colour's mixture: the same for the same colour, counting from 0.
  std::uint32_t number_of(Rgb colour);
  const Mixture& operator[](std::uint32_t number) const { return mixtures_[number]; }

 private:
  struct Near {
    std::array<std::uint8_t, 4> colours{};
    int count = 0;
  };
  Mixture work_out(Rgb colour);
  void grow();

  // An open-addressed table from colour to number (the colour plus one; 0 where empty), as a
  // photograph has a new colour every other pixel.
  std::vector<std::uint32_t> keys_ = std::vector<std::uint32_t>(1024);
  std::vector<std::uint32_t> numbers_ = std::vector<std::uint32_t>(1024);
  std::vector<Mixture> mixtures_;
  std::unordered_map<std::uint32_t, Near> near_;
};

}  // namespace pixprep
