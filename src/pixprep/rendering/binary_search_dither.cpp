#include "pixprep/rendering/binary_search_dither.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "pixprep/rendering/light_mixtures.hpp"
#include "pixprep/rendering/perceptual_colour.hpp"
#include "pixprep/rendering/sparse_lattice.hpp"

namespace pixprep {

namespace {

// The eye's blurs, in pixels at the window's usual size. Lightness: a blur for the picture at
// arm's length and a finer one, as it is seen enlarged, which also prefers the finest
// patterns (a checkerboard to runs of two). Colour: wider ones, yellow-blue wider than
// red-green, as the eye resolves it more coarsely still. From afar: a blur over cells.
// Weighed and measured with FLIP and butteraugli on the quality benchmark's pictures.
constexpr double lightness_sigma_pixels = 1.0;
constexpr double lightness_fine_sigma_pixels = 0.6;
constexpr double lightness_fine_weight = 2.0;
constexpr double red_green_sigma_pixels = 1.0;
constexpr double yellow_blue_sigma_pixels = 1.3;
constexpr double distance_sigma_cells = 1.0;
constexpr double distance_weight = 0.7;
// Lightness as the eye scales it, L*, pixel by pixel under a blur of a pixel: neighbouring
// dots seen apart (as the window's enlargement shows them) are compared on that scale, where
// light alone would let a dark area take a few bright dots for many dim ones. A small weight
// beside the light: its pull is towards L*'s balance of the colours, not the light's, and the
// light has to stay right. The weight and the far weight above were chosen together with half
// of the quality benchmark's pictures held out.
constexpr double seen_lightness_sigma_pixels = 1.0;
constexpr double seen_lightness_weight = 0.05;
constexpr std::size_t cell_pixels = 4;
constexpr std::size_t block_pixels = 8;
constexpr int max_passes = 6;

// A flat area: the same mixture over 5 x 5 pixels (as far as the picture goes). There, a
// mixture of two colours, the smaller under an eighth, starts its dots on a lattice, and they
// keep their colours: the search may move them, by swaps, not thin them out. A colour of under
// half a per cent beside the two is left out of such a start. The area and the share were
// chosen with half of the quality benchmark's pictures held out.
constexpr int flat_reach = 2;
constexpr float lattice_share_below = 0.125f;
constexpr float lattice_share_ignored = 0.005f;

// A Gaussian blur of the eye: its width in pixels and its weight in the error.
struct Blur {
  double sigma = 0;
  double weight = 1;
};

// How the blurred errors of two pixels (dx, dy) apart overlap: the sum over the blurs of each
// one's autocorrelation, itself a product of one along each axis. Cut where the widest has
// fallen below a hundredth of its centre.
struct Overlap {
  int radius = 0;
  std::vector<std::vector<float>> axis_taps;  // per blur, taps[radius + i], its weight in them
  std::vector<float> table;                   // (2 radius + 1)^2, row by row
  float at(int dx, int dy) const { return table[(dy + radius) * (2 * radius + 1) + dx + radius]; }
  float centre() const { return at(0, 0); }
};

Overlap overlap_of(const std::vector<Blur>& blurs) {
  Overlap overlap;
  std::vector<std::vector<double>> correlations;
  for (const Blur& blur : blurs) {
    const int half = static_cast<int>(std::ceil(3 * blur.sigma));
    std::vector<double> kernel(2 * half + 1);
    double sum = 0;
    for (int i = -half; i <= half; ++i) sum += kernel[i + half] = std::exp(-i * i / (2 * blur.sigma * blur.sigma));
    for (double& k : kernel) k /= sum;
    std::vector<double> correlation(2 * kernel.size() - 1);
    const int n = static_cast<int>(kernel.size());
    for (int shift = -(n - 1); shift <= n - 1; ++shift)
      for (int j = 0; j < n; ++j)
        if (j + shift >= 0 && j + shift < n) correlation[shift + n - 1] += kernel[j] * kernel[j + shift];
    int radius = 0;
    while (radius < n - 1 && correlation[n + radius] > 1e-2 * correlation[n - 1]) ++radius;
    overlap.radius = std::max(overlap.radius, radius);
    correlations.push_back(std::move(correlation));
  }
  const int size = 2 * overlap.radius + 1;
  overlap.table.assign(static_cast<std::size_t>(size) * size, 0);
  for (std::size_t b = 0; b < blurs.size(); ++b) {
    const std::vector<double>& c = correlations[b];
    const int middle = static_cast<int>(c.size() / 2);
    const auto tap = [&](int i) { return std::abs(i) <= middle ? c[middle + i] : 0.0; };
    std::vector<float> taps;
    for (int i = -overlap.radius; i <= overlap.radius; ++i) taps.push_back(static_cast<float>(tap(i)));
    for (int dy = -overlap.radius; dy <= overlap.radius; ++dy)
      for (int dx = -overlap.radius; dx <= overlap.radius; ++dx)
        overlap.table[(dy + overlap.radius) * size + dx + overlap.radius] +=
            static_cast<float>(blurs[b].weight * tap(dx) * tap(dy));
    for (float& t : taps) t *= static_cast<float>(std::sqrt(blurs[b].weight));
    overlap.axis_taps.push_back(std::move(taps));
  }
  return overlap;
}

// Bayer's 8 x 8 threshold order: equal shares become a checkerboard, other shares spread evenly.
constexpr std::array<std::uint8_t, 64> bayer = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26,
                                                12, 44, 4,  36, 14, 46, 6,  38, 60, 28, 52, 20, 62, 30, 54, 22,
                                                3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27, 49, 17, 57, 25,
                                                15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

std::uint8_t ordered_choice(const Mixture& mixture, std::size_t x, std::size_t y) {
  const float threshold = (bayer[(y % 8) * 8 + x % 8] + 0.5f) / 64;
  float reached = 0;
  for (int k = 0; k + 1 < mixture.count; ++k) {
    reached += mixture.shares[k];
    if (threshold < reached) return mixture.colours[k];
  }
  return mixture.colours[mixture.count - 1];
}

// The lattice start of a mixture in a flat area (above): the period and step of its smaller
// colour's lattice, or a period of 0 where the mixture is not two such colours.
struct LatticeStart {
  int period = 0, step = 1;
  std::uint8_t sparse = 0, rest = 0;
};

LatticeStart lattice_start_of(const Mixture& mixture, std::unordered_map<int, int>& steps) {
  int small = -1, large = -1;
  for (int k = 0; k < mixture.count; ++k) {
    if (mixture.shares[k] < lattice_share_ignored) continue;
    if (small < 0) {
      small = k;
    } else if (large < 0) {
      large = k;
    } else {
      return {};
    }
  }
  if (large < 0) return {};
  if (mixture.shares[small] > mixture.shares[large]) std::swap(small, large);
  if (mixture.shares[small] >= lattice_share_below) return {};
  LatticeStart start;
  start.period = static_cast<int>(std::lround(1.0 / mixture.shares[small]));
  const auto found = steps.find(start.period);
  start.step = found != steps.end() ? found->second : steps[start.period] = lattice_step(start.period);
  start.sparse = mixture.colours[small];
  start.rest = mixture.colours[large];
  return start;
}

// The error of the rendering against the picture, per pixel, filtered by an overlap: the
// squared blurred difference changes by 2 d . filtered[p] + centre |d|^2 when pixel p's light
// moves by d. Lightness and each colour channel have their own overlap.
template <int Channels, typename Error>
std::vector<std::array<float, Channels>> filter(const Overlap& overlap, std::size_t width, std::size_t height,
                                                Error error) {
  const int r = overlap.radius;
  std::vector<std::array<float, Channels>> across(width * height), out(width * height);
  for (const std::vector<float>& taps : overlap.axis_taps) {
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        std::array<float, Channels> sum{};
        for (int k = -r; k <= r; ++k) {
          const std::ptrdiff_t sx = static_cast<std::ptrdiff_t>(x) + k;
          if (sx < 0 || sx >= static_cast<std::ptrdiff_t>(width)) continue;
          const std::array<float, Channels> e = error(y * width + sx);
          for (int c = 0; c < Channels; ++c) sum[c] += taps[k + r] * e[c];
        }
        across[y * width + x] = sum;
      }
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        std::array<float, Channels> sum{};
        for (int k = -r; k <= r; ++k) {
          const std::ptrdiff_t sy = static_cast<std::ptrdiff_t>(y) + k;
          if (sy < 0 || sy >= static_cast<std::ptrdiff_t>(height)) continue;
          for (int c = 0; c < Channels; ++c) sum[c] += taps[k + r] * across[sy * width + x][c];
        }
        for (int c = 0; c < Channels; ++c) out[y * width + x][c] += sum[c];
      }
  }
  return out;
}

// Adds `move` times the overlap around (x, y) to `filtered`.
template <typename Value, typename Add>
void spread(std::vector<Value>& filtered, const Overlap& overlap, std::size_t width, std::size_t height, std::size_t x,
            std::size_t y, Add add) {
  const std::size_t r = static_cast<std::size_t>(overlap.radius), size = 2 * r + 1;
  const std::size_t y0 = y >= r ? y - r : 0, y1 = std::min(height - 1, y + r);
  const std::size_t x0 = x >= r ? x - r : 0, x1 = std::min(width - 1, x + r);
  for (std::size_t qy = y0; qy <= y1; ++qy) {
    const float* taps = &overlap.table[(qy + r - y) * size + r - x];
    Value* row = &filtered[qy * width];
    for (std::size_t qx = x0; qx <= x1; ++qx) add(row[qx], taps[qx]);
  }
}

}  // namespace

std::vector<std::uint8_t> binary_search_dither(const RgbImage& image) {
  const std::size_t width = image.width, height = image.height;
  if (width == 0 || height == 0) return {};
  const auto& lights = display_opponent_light();
  std::array<std::array<float, 3>, 16> colours{};
  std::array<float, 16> seen_colours{};  // L*
  for (std::size_t i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) colours[i][c] = static_cast<float>(lights[i][c]);
    seen_colours[i] = cie_lab(linear_rgb(lights[i])).l;
  }

  // Each pixel's mixture, worked out once for each colour the picture has.
  MixtureCache cache;
  std::vector<std::uint32_t> mixture_numbers(image.pixels.size());
  for (std::size_t p = 0; p < image.pixels.size(); ++p) mixture_numbers[p] = cache.number_of(image.pixels[p]);
  std::vector<const Mixture*> mixture_at(image.pixels.size());
  for (std::size_t p = 0; p < image.pixels.size(); ++p) mixture_at[p] = &cache[mixture_numbers[p]];
  // The L* of each mixture's light, the seen lightness the pixels aim at.
  std::vector<float> seen_of_mixture, seen_target(image.pixels.size());
  for (std::size_t p = 0; p < image.pixels.size(); ++p) {
    const std::uint32_t n = mixture_numbers[p];
    for (auto m = static_cast<std::uint32_t>(seen_of_mixture.size()); m <= n; ++m)
      seen_of_mixture.push_back(cie_lab(linear_rgb(cache[m].light)).l);
    seen_target[p] = seen_of_mixture[n];
  }

  const auto flat_at = [&](std::size_t x, std::size_t y) {
    const std::size_t x0 = x >= flat_reach ? x - flat_reach : 0, x1 = std::min(width - 1, x + flat_reach);
    const std::size_t y0 = y >= flat_reach ? y - flat_reach : 0, y1 = std::min(height - 1, y + flat_reach);
    for (std::size_t qy = y0; qy <= y1; ++qy)
      for (std::size_t qx = x0; qx <= x1; ++qx)
        if (mixture_numbers[qy * width + qx] != mixture_numbers[y * width + x]) return false;
    return true;
  };
  std::vector<std::uint8_t> indexes(image.pixels.size());
  std::vector<std::uint16_t> allowed(image.pixels.size());
  std::vector<std::uint8_t> keeps_colour(image.pixels.size());  // started on a lattice: swaps only
  std::unordered_map<int, int> lattice_steps;
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t p = y * width + x;
      const Mixture& m = *mixture_at[p];
      const LatticeStart lattice = m.count > 1 && flat_at(x, y) ? lattice_start_of(m, lattice_steps) : LatticeStart{};
      if (lattice.period > 0) {
        indexes[p] = on_lattice(x, y, lattice.period, lattice.step) ? lattice.sparse : lattice.rest;
        keeps_colour[p] = 1;
      } else {
        indexes[p] = ordered_choice(m, x, y);
      }
      for (int k = 0; k < m.count; ++k) allowed[p] |= std::uint16_t(1u << m.colours[k]);
    }

  const Overlap lightness_overlap =
      overlap_of({{lightness_sigma_pixels, 1.0}, {lightness_fine_sigma_pixels, lightness_fine_weight}});
  const Overlap red_green_overlap = overlap_of({{red_green_sigma_pixels, 1.0}});
  const Overlap yellow_blue_overlap = overlap_of({{yellow_blue_sigma_pixels, 1.0}});
  const Overlap seen_overlap = overlap_of({{seen_lightness_sigma_pixels, seen_lightness_weight}});
  const auto error_of = [&](std::size_t p, int channel) {
    return colours[indexes[p]][channel] - static_cast<float>(mixture_at[p]->light[channel]);
  };
  std::vector<std::array<float, 1>> lightness =
      filter<1>(lightness_overlap, width, height, [&](std::size_t p) { return std::array<float, 1>{error_of(p, 0)}; });
  std::vector<std::array<float, 1>> red_green =
      filter<1>(red_green_overlap, width, height, [&](std::size_t p) { return std::array<float, 1>{error_of(p, 1)}; });
  std::vector<std::array<float, 1>> yellow_blue = filter<1>(
      yellow_blue_overlap, width, height, [&](std::size_t p) { return std::array<float, 1>{error_of(p, 2)}; });
  std::vector<std::array<float, 1>> seen = filter<1>(seen_overlap, width, height, [&](std::size_t p) {
    return std::array<float, 1>{seen_colours[indexes[p]] - seen_target[p]};
  });

  // The picture seen from afar: the error summed over cells of 4 x 4 pixels, blurred over a
  // cell. It keeps the light of each neighbourhood right where the fine blurs alone would trade
  // a colour few pixels take (a little cyan in navy) for a smoother pattern.
  const std::size_t cells_across = (width + cell_pixels - 1) / cell_pixels,
                    cells_down = (height + cell_pixels - 1) / cell_pixels;
  const Overlap distance_overlap = overlap_of({{distance_sigma_cells, distance_weight}});
  std::vector<std::array<float, 3>> cell_error(cells_across * cells_down);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        cell_error[y / cell_pixels * cells_across + x / cell_pixels][c] += error_of(y * width + x, c);
  std::vector<std::array<float, 3>> distance =
      filter<3>(distance_overlap, cells_across, cells_down, [&](std::size_t cell) { return cell_error[cell]; });
  const float distance_centre = distance_overlap.centre();

  const float lightness_centre = lightness_overlap.centre(), red_green_centre = red_green_overlap.centre(),
              yellow_blue_centre = yellow_blue_overlap.centre(), seen_centre = seen_overlap.centre();
  // Pixel (x, y) from display colour `from` to `to`.
  const auto move_light = [&](std::size_t x, std::size_t y, std::uint8_t from, std::uint8_t to) {
    const std::array<float, 3> move{colours[to][0] - colours[from][0], colours[to][1] - colours[from][1],
                                    colours[to][2] - colours[from][2]};
    const float seen_move = seen_colours[to] - seen_colours[from];
    spread(distance, distance_overlap, cells_across, cells_down, x / cell_pixels, y / cell_pixels,
           [&](std::array<float, 3>& value, float tap) {
             for (int c = 0; c < 3; ++c) value[c] += tap * move[c];
           });
    spread(lightness, lightness_overlap, width, height, x, y,
           [&](std::array<float, 1>& value, float tap) { value[0] += tap * move[0]; });
    spread(red_green, red_green_overlap, width, height, x, y,
           [&](std::array<float, 1>& value, float tap) { value[0] += tap * move[1]; });
    spread(yellow_blue, yellow_blue_overlap, width, height, x, y,
           [&](std::array<float, 1>& value, float tap) { value[0] += tap * move[2]; });
    spread(seen, seen_overlap, width, height, x, y,
           [&](std::array<float, 1>& value, float tap) { value[0] += tap * seen_move; });
  };

  // Only blocks where something changed nearby in the last pass are looked at again: later
  // passes change a few pixels in a hundred, and most of the picture is settled.
  const std::size_t blocks_across = (width + block_pixels - 1) / block_pixels;
  const std::size_t blocks_down = (height + block_pixels - 1) / block_pixels;
  std::vector<std::uint8_t> unsettled(blocks_across * blocks_down, 1), unsettled_next(unsettled.size());
  const std::size_t reach = static_cast<std::size_t>(
      std::max({lightness_overlap.radius, red_green_overlap.radius, yellow_blue_overlap.radius, seen_overlap.radius}));
  const auto unsettle = [&](std::size_t x, std::size_t y) {
    const std::size_t bx0 = (x >= reach ? x - reach : 0) / block_pixels,
                      bx1 = std::min(width - 1, x + reach) / block_pixels;
    const std::size_t by0 = (y >= reach ? y - reach : 0) / block_pixels,
                      by1 = std::min(height - 1, y + reach) / block_pixels;
    for (std::size_t by = by0; by <= by1; ++by)
      for (std::size_t bx = bx0; bx <= bx1; ++bx) unsettled_next[by * blocks_across + bx] = 1;
  };

  for (int pass = 0; pass < max_passes; ++pass) {
    std::size_t changes = 0;
    std::fill(unsettled_next.begin(), unsettled_next.end(), 0);
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        if (!unsettled[y / block_pixels * blocks_across + x / block_pixels]) {
          x += block_pixels - 1 - x % block_pixels;
          continue;
        }
        const std::size_t p = y * width + x;
        const std::uint16_t mine = allowed[p];
        if ((mine & (mine - 1)) == 0) continue;  // one colour only: nothing to choose
        const std::uint8_t now = indexes[p];
        const float fl = lightness[p][0], fa = red_green[p][0], fb = yellow_blue[p][0], fs = seen[p][0];
        const std::size_t cell = y / cell_pixels * cells_across + x / cell_pixels;
        const std::array<float, 3>& far = distance[cell];
        std::uint8_t best = now;
        float best_change = 0;
        std::size_t swap_with = p;
        for (std::uint16_t rest = keeps_colour[p] ? 0 : mine; rest != 0; rest &= static_cast<std::uint16_t>(rest - 1)) {
          const auto i = static_cast<std::uint8_t>(std::countr_zero(rest));
          if (i == now) continue;
          const float dl = colours[i][0] - colours[now][0], da = colours[i][1] - colours[now][1],
                      db = colours[i][2] - colours[now][2];
          const float ds = seen_colours[i] - seen_colours[now];
          const float change = dl * (2 * fl + lightness_centre * dl) + da * (2 * fa + red_green_centre * da) +
                               db * (2 * fb + yellow_blue_centre * db) + ds * (2 * fs + seen_centre * ds) +
                               dl * (2 * far[0] + distance_centre * dl) + da * (2 * far[1] + distance_centre * da) +
                               db * (2 * far[2] + distance_centre * db);
          if (change < best_change - 1e-6f) {
            best_change = change;
            best = i;
          }
        }
        // Swapping with a neighbour keeps the local light and moves only the pattern.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const std::ptrdiff_t qx = static_cast<std::ptrdiff_t>(x) + dx, qy = static_cast<std::ptrdiff_t>(y) + dy;
            if ((dx == 0 && dy == 0) || qx < 0 || qy < 0 || qx >= static_cast<std::ptrdiff_t>(width) ||
                qy >= static_cast<std::ptrdiff_t>(height))
              continue;
            const std::size_t q = qy * width + qx;
            const std::uint8_t there = indexes[q];
            if (there == now || !(mine >> there & 1) || !(allowed[q] >> now & 1)) continue;
            const float dl = colours[there][0] - colours[now][0], da = colours[there][1] - colours[now][1],
                        db = colours[there][2] - colours[now][2];
            const float lightness_apart = 2 * (lightness_centre - lightness_overlap.at(dx, dy));
            const float red_green_apart = 2 * (red_green_centre - red_green_overlap.at(dx, dy));
            const float yellow_blue_apart = 2 * (yellow_blue_centre - yellow_blue_overlap.at(dx, dy));
            const float seen_apart = 2 * (seen_centre - seen_overlap.at(dx, dy));
            const float ds = seen_colours[there] - seen_colours[now];
            float change = dl * (2 * (fl - lightness[q][0]) + lightness_apart * dl) +
                           da * (2 * (fa - red_green[q][0]) + red_green_apart * da) +
                           db * (2 * (fb - yellow_blue[q][0]) + yellow_blue_apart * db) +
                           ds * (2 * (fs - seen[q][0]) + seen_apart * ds);
            const std::size_t other_cell = qy / cell_pixels * cells_across + qx / cell_pixels;
            if (other_cell != cell) {
              const std::array<float, 3>& other_far = distance[other_cell];
              const int cx = static_cast<int>(other_cell % cells_across) - static_cast<int>(cell % cells_across);
              const int cy = static_cast<int>(other_cell / cells_across) - static_cast<int>(cell / cells_across);
              const float far_apart = 2 * (distance_centre - distance_overlap.at(cx, cy));
              change += dl * (2 * (far[0] - other_far[0]) + far_apart * dl) +
                        da * (2 * (far[1] - other_far[1]) + far_apart * da) +
                        db * (2 * (far[2] - other_far[2]) + far_apart * db);
            }
            if (change < best_change - 1e-6f) {
              best_change = change;
              best = there;
              swap_with = q;
            }
          }
        if (best == now) continue;
        ++changes;
        if (swap_with != p) {
          indexes[swap_with] = now;
          move_light(swap_with % width, swap_with / width, best, now);
        }
        indexes[p] = best;
        move_light(x, y, now, best);
        unsettle(x, y);
        if (swap_with != p) unsettle(swap_with % width, swap_with / width);
      }
    std::swap(unsettled, unsettled_next);
    if (changes == 0) break;
  }
  return indexes;
}

}  // namespace pixprep
