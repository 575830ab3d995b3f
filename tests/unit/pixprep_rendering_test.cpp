// The default rendering: colours mixed in the light the screen sends out, each pixel among the
// few display colours around its colour, flat areas of a display colour left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "pixprep/rendering/colour_mapping.hpp"
#include "pixprep/rendering/display_colours.hpp"
#include "pixprep/rendering/light_mixtures.hpp"
#include "pixprep/rendering/perceptual_colour.hpp"
#include "pixprep/rendering/sparse_lattice.hpp"

namespace {

using pixprep::Lab;
using pixprep::Rgb;
using pixprep::RgbImage;

constexpr std::uint8_t black = 0, red = 1, dark_grey = 7, light_grey = 8, light_red = 9, white = 15;

std::vector<std::uint8_t> render(const RgbImage& picture) {
  return pixprep::map_to_display(picture, pixprep::Dithering::binary_search).indexes;
}

RgbImage flat(std::uint32_t width, std::uint32_t height, Rgb colour) {
  return {width, height, std::vector<Rgb>(std::size_t{width} * height, colour)};
}

// The colour that the chosen display colours send out together, as the eye sees it from afar.
Lab emitted(const std::vector<std::uint8_t>& indexes) {
  pixprep::LinearRgb sum{};
  for (std::uint8_t i : indexes) {
    const pixprep::LinearRgb light = pixprep::linear_rgb(pixprep::display_colours()[i]);
    for (int c = 0; c < 3; ++c) sum[c] += light[c] / indexes.size();
  }
  return pixprep::cie_lab(sum);
}

double chroma(Lab c) { return std::hypot(c.a, c.b); }
double hue_degrees(Lab c) { return std::atan2(c.b, c.a) * 180 / 3.14159265358979; }

TEST(Ciede2000, GivesThePublishedDifferences) {
  // Pairs from Sharma, Wu and Dalal's table of test data.
  struct Case {
    Lab first, second;
    double difference;
  };
  const Case cases[] = {
      {{50, 2.6772f, -79.7751f}, {50, 0, -82.7485f}, 2.0425},
      {{50, 2.5f, 0}, {50, 0, -2.5f}, 4.3065},
      {{50, 2.5f, 0}, {73, 25, -18}, 27.1492},
      {{60.2574f, -34.0099f, 36.2677f}, {60.4626f, -34.1751f, 39.4387f}, 1.2644},
      {{22.7233f, 20.0904f, -46.694f}, {23.0331f, 14.973f, -42.5619f}, 2.0373},
      {{2.0776f, 0.0795f, -1.135f}, {0.9033f, -0.0636f, -0.5514f}, 0.9082},
  };
  for (const Case& c : cases) EXPECT_NEAR(pixprep::ciede2000(c.first, c.second), c.difference, 1e-3);
}

TEST(LightMixtures, MixTheLightOfTheirColourFromColoursNearIt) {
  struct Case {
    Rgb colour;
    std::vector<std::uint8_t> colours;  // the colours the mixture may have
    double within;                      // CIEDE2000 of its light from the colour
  };
  const Case cases[] = {
      {{128, 128, 128}, {dark_grey, light_grey}, 0.5},
      {{250, 250, 250}, {light_grey, white}, 0.5},
      {{255, 128, 128}, {light_red, white, light_grey}, 0.5},  // pink: not from yellow and light magenta
      // clang-format off
      {{60, 20, 90}, {black, 4, 5, dark_grey}, 0.5},  // a dark purple: blue and magenta, no green
      // clang-format on
      // A pale warm grey, C* 5: its faint tint weakened, so no speckle of brown and green.
      {{200, 200, 190}, {light_grey, white, 11}, 3.0},
      // Dark colours take a per cent or two of their hue, too little to show alone, but
      // without it a dark olive or a dark plum would be a grey.
      {{32, 36, 13}, {black, dark_grey, 2, 3, 11}, 0.5},
      {{40, 22, 30}, {black, red, dark_grey, 5, 13}, 0.5},
      // Near black: the linear programme leaves other colours at shares of 1e-12 here, which
      // must not become colours a pixel may take (light magenta in a navy).
      {{1, 0, 39}, {black, 4}, 0.5},
      {{13, 13, 13}, {black, dark_grey}, 0.5},
  };
  for (const Case& c : cases) {
    const pixprep::Mixture m = pixprep::mixture_for(c.colour);
    float total = 0;
    for (int k = 0; k < m.count; ++k) {
      EXPECT_NE(std::find(c.colours.begin(), c.colours.end(), m.colours[k]), c.colours.end())
          << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b) << " mixes " << int(m.colours[k]);
      EXPECT_GT(m.shares[k], 1e-4f) << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b) << " mixes "
                                    << int(m.colours[k]) << " at a share of " << m.shares[k];
      total += m.shares[k];
    }
    EXPECT_NEAR(total, 1, 1e-5);
    EXPECT_LT(pixprep::ciede2000(pixprep::cie_lab(c.colour), pixprep::cie_lab(pixprep::linear_rgb(m.light))), c.within);
  }
  for (std::uint8_t i = 0; i < 16; ++i) {
    const pixprep::Mixture m = pixprep::mixture_for(pixprep::display_colours()[i]);
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.colours[0], i);
  }
}

TEST(BinarySearchDither, LeavesAFlatPatchOfEachDisplayColourAsItIs) {
  for (std::uint8_t i = 0; i < 16; ++i) {
    const std::vector<std::uint8_t> out = render(flat(24, 24, pixprep::display_colours()[i]));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](std::uint8_t v) { return v == i; })) << "index " << int(i);
  }
}

TEST(BinarySearchDither, LeavesAPictureInTheDisplayColoursUnchanged) {
  RgbImage noise{40, 24, {}};
  std::mt19937 random(7);
  std::vector<std::uint8_t> indexes;
  for (int i = 0; i < 40 * 24; ++i) {
    // Runs of a colour as well as single pixels, as drawings have.
    indexes.push_back(random() % 3 == 0 || indexes.empty() ? static_cast<std::uint8_t>(random() % 16) : indexes.back());
    noise.pixels.push_back(pixprep::display_colours()[indexes.back()]);
  }
  EXPECT_EQ(render(noise), indexes);
}

TEST(BinarySearchDither, DarkAndSaturatedPatchesSendOutTheirOwnLight) {
  struct Case {
    Rgb colour;
    double within;  // CIEDE2000
  };
  // Navy is within what the sixteen mix. Orange is not: the nearest they mix is 3.5 away, and
  // the rendering must come as close as that.
  const Case cases[] = {{{26, 40, 68}, 3.0}, {{240, 140, 40}, 4.0}, {{100, 130, 40}, 3.0}, {{60, 20, 90}, 3.0}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> out = render(flat(64, 64, c.colour));
    const Lab want = pixprep::cie_lab(c.colour), got = emitted(out);
    EXPECT_LT(pixprep::ciede2000(want, got), c.within)
        << int(c.colour.r) << "," << int(c.colour.g) << "," << int(c.colour.b) << ": L* " << got.l << " a* " << got.a
        << " b* " << got.b << " for L* " << want.l << " a* " << want.a << " b* " << want.b;
  }
}

// Pure red lettering on white with soft edges, as a drawing program anti-aliases it: here a
// thick ring, its edge blended over a pixel and a half.
RgbImage red_ring(std::vector<double>& coverage) {
  RgbImage picture{64, 64, {}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const double distance = std::hypot(x - 31.5, y - 31.5);
      const double inside = std::clamp(std::min(distance - 12, 26 - distance) / 1.5 + 0.5, 0.0, 1.0);
      coverage.push_back(inside);
      const auto mix = [&](double ink, double paper) {
        // Blended in sRGB values, as drawing programs do.
        return static_cast<std::uint8_t>(std::lround(ink * inside + paper * (1 - inside)));
      };
      picture.pixels.push_back(Rgb{mix(255, 255), mix(0, 255), mix(0, 255)});
    }
  return picture;
}

TEST(BinarySearchDither, GivesRedLetteringNoFringeOfAForeignHue) {
  std::vector<double> coverage;
  const std::vector<std::uint8_t> out = render(red_ring(coverage));
  for (std::size_t p = 0; p < out.size(); ++p) {
    const Lab c = pixprep::cie_lab(pixprep::display_colours()[out[p]]);
    const bool reddish =
        chroma(c) > 20 && std::abs(hue_degrees(c) - hue_degrees(pixprep::cie_lab(Rgb{255, 0, 0}))) < 30;
    EXPECT_TRUE(chroma(c) < 5 || reddish) << "pixel " << p << " takes index " << int(out[p]);
    if (coverage[p] == 0) {
      EXPECT_EQ(out[p], white) << "pixel " << p << " beyond the edge";
    }
  }
}

TEST(BinarySearchDither, RendersAGreyRampInGreysOnly) {
  RgbImage ramp{256, 12, {}};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 256; ++x) ramp.pixels.push_back(Rgb{std::uint8_t(x), std::uint8_t(x), std::uint8_t(x)});
  const std::vector<std::uint8_t> out = render(ramp);
  for (std::size_t p = 0; p < out.size(); ++p)
    EXPECT_TRUE(out[p] == black || out[p] == dark_grey || out[p] == light_grey || out[p] == white)
        << "pixel " << p << " takes index " << int(out[p]);
}

TEST(BinarySearchDither, MixesAMidGreyAsAFineEvenPatternNotAMaze) {
  const std::vector<std::uint8_t> out = render(flat(64, 64, {128, 128, 128}));
  const auto light = std::count(out.begin(), out.end(), light_grey);
  EXPECT_NEAR(emitted(out).l, pixprep::cie_lab(Rgb{128, 128, 128}).l, 0.5);
  EXPECT_EQ(light + std::count(out.begin(), out.end(), dark_grey), 64 * 64);
  // In a maze most pixels have a neighbour of their own colour across or down (runs of two or
  // three); in a fine pattern of 60 % and 40 % the lighter pixels stand mostly alone.
  int alone = 0;
  for (int y = 0; y + 1 < 64; ++y)
    for (int x = 0; x + 1 < 64; ++x)
      if (out[y * 64 + x] == light_grey && out[y * 64 + x + 1] != light_grey && out[(y + 1) * 64 + x] != light_grey)
        ++alone;
  EXPECT_GT(alone, 0.8 * light * 63 / 64 * 63 / 64) << alone << " of " << light << " stand alone";
}

TEST(BinarySearchDither, SpreadsAFlatColoursFewDotsEvenlyAndKeepsTheirShare) {
  // A flat navy is black with 5% of blue: the search alone leaves some dots closer than 3.2
  // pixels and thins them to 4.9%; from the lattice they stay a lattice's distance apart.
  const Rgb navy{1, 0, 39};
  const std::vector<std::uint8_t> out = render(flat(64, 64, navy));
  const pixprep::Mixture m = pixprep::mixture_for(navy);
  ASSERT_EQ(m.count, 2);
  std::vector<std::array<int, 2>> dots;
  for (int p = 0; p < 64 * 64; ++p) {
    ASSERT_TRUE(out[p] == m.colours[0] || out[p] == m.colours[1]) << "pixel " << p << " takes " << int(out[p]);
    if (out[p] == m.colours[1]) dots.push_back({p % 64, p / 64});
  }
  EXPECT_NEAR(static_cast<double>(dots.size()), m.shares[1] * 64 * 64, 0.02 * m.shares[1] * 64 * 64);
  for (std::size_t i = 0; i < dots.size(); ++i)
    for (std::size_t j = i + 1; j < dots.size(); ++j)
      EXPECT_GE(std::hypot(dots[i][0] - dots[j][0], dots[i][1] - dots[j][1]), 3.5)
          << "dots at " << dots[i][0] << "," << dots[i][1] << " and " << dots[j][0] << "," << dots[j][1];
}

TEST(SparseLattice, KeepsItsNearestPointsFurthestApart) {
  // One in 20 (a navy's blue): no step gives nearest points further apart than this one's
  // 4.47 (20 points in a 20 x 20 square could be 4.8 apart at best, on a hexagonal lattice).
  struct Case {
    int period;
    double nearest;
  };
  for (const Case& c : {Case{2, 1.414}, Case{5, 2.236}, Case{10, 3.162}, Case{20, 4.472}}) {
    const int step = pixprep::lattice_step(c.period);
    double nearest = 1e9;
    int points = 0;
    for (int y = 0; y < 2 * c.period; ++y)
      for (int x = -2 * c.period; x < 2 * c.period; ++x) {
        // x moved by whole periods: the same point of the lattice, in its unsigned coordinates
        if (!pixprep::on_lattice(static_cast<std::size_t>(x + 2 * c.period), static_cast<std::size_t>(y), c.period,
                                 step))
          continue;
        if (y < c.period && x >= 0 && x < c.period) ++points;
        if (x == 0 && y == 0) continue;
        if (x * x + y * y < nearest * nearest) nearest = std::hypot(x, y);
      }
    EXPECT_EQ(points, c.period) << "period " << c.period;  // one in period
    EXPECT_NEAR(nearest, c.nearest, 1e-3) << "period " << c.period << ", step " << step;
  }
}

TEST(BinarySearchDither, GivesTheSamePixelsEveryTime) {
  RgbImage photo{96, 64, {}};
  std::mt19937 random(3);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x)
      photo.pixels.push_back(Rgb{static_cast<std::uint8_t>(x * 2 + random() % 24),
                                 static_cast<std::uint8_t>(y * 3 + random() % 24),
                                 static_cast<std::uint8_t>(120 + random() % 40)});
  const std::vector<std::uint8_t> first = render(photo);
  EXPECT_EQ(render(photo), first);
  EXPECT_EQ(render(photo), first);
}

}  // namespace
