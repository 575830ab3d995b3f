#include "pixprep/rendering/binary_search_dither.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "pixprep/rendering/perceptual_colour.hpp"

namespace pixprep {

namespace {

constexpr double eye_sigma_pixels = 1.5;
constexpr int max_passes = 8;

using Vec = std::array<float, 3>;

Vec to_vec(Lab c) { return {c.l, c.a, c.b}; }

// One dimension of the eye's blur, truncated at 3 sigma and summing to 1.
std::vector<double> blur_kernel() {
  const int radius = static_cast<int>(std::ceil(3 * eye_sigma_pixels));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-i * i / (2 * eye_sigma_pixels * eye_sigma_pixels));
    sum += kernel[i + radius];
  }
  for (double& k : kernel) k /= sum;
  return kernel;
}

// The kernel's autocorrelation: how the blurred errors of two pixels `i` apart overlap.
// The blur is separable, so the two-dimensional one is this times itself.
std::vector<float> autocorrelation(const std::vector<double>& kernel) {
  const int n = static_cast<int>(kernel.size());
  std::vector<float> out(2 * n - 1);
  for (int shift = -(n - 1); shift <= n - 1; ++shift) {
    double sum = 0;
    for (int j = 0; j < n; ++j)
      if (j + shift >= 0 && j + shift < n) sum += kernel[j] * kernel[j + shift];
    out[shift + n - 1] = static_cast<float>(sum);
  }
  return out;
}

std::uint8_t nearest_lab(const Vec& want, const std::array<Vec, 16>& colours) {
  std::uint8_t best = 0;
  float best_distance = INFINITY;
  for (std::uint8_t i = 0; i < colours.size(); ++i) {
    float d = 0;
    for (int c = 0; c < 3; ++c) d += (want[c] - colours[i][c]) * (want[c] - colours[i][c]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

// Floyd-Steinberg in Lab, each row in the other direction from the last, so that errors do
// not all drift one way: the starting point of the search. Error is carried in full, even
// where the colours cannot show it; the search cleans up what that leaves (measured: a
// better start than clamping what each pixel is asked for to the colours' range).
std::vector<std::uint8_t> diffuse(const std::vector<Vec>& picture, std::size_t width, std::size_t height,
                                  const std::array<Vec, 16>& colours) {
  std::vector<std::uint8_t> indexes(picture.size());
  std::vector<Vec> current(width + 2), next(width + 2);
  for (std::size_t y = 0; y < height; ++y) {
    std::fill(next.begin(), next.end(), Vec{});
    const bool leftwards = y % 2 == 1;
    for (std::size_t step = 0; step < width; ++step) {
      const std::size_t x = leftwards ? width - 1 - step : step;
      const std::size_t at = x + 1;  // with one spare column each side
      const std::size_t ahead = leftwards ? at - 1 : at + 1;
      const std::size_t behind = leftwards ? at + 1 : at - 1;
      Vec want;
      for (int c = 0; c < 3; ++c) want[c] = picture[y * width + x][c] + current[at][c];
      const std::uint8_t index = nearest_lab(want, colours);
      indexes[y * width + x] = index;
      for (int c = 0; c < 3; ++c) {
        const float error = want[c] - colours[index][c];
        current[ahead][c] += error * (7.0f / 16);
        next[behind][c] += error * (3.0f / 16);
        next[at][c] += error * (5.0f / 16);
        next[ahead][c] += error * (1.0f / 16);
      }
    }
    std::swap(current, next);
  }
  return indexes;
}

}  // namespace

std::vector<std::uint8_t> binary_search_dither(const RgbImage& image) {
  const std::size_t width = image.width, height = image.height;
  std::array<Vec, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = to_vec(display_colours_lab()[i]);
  std::vector<Vec> picture(image.pixels.size());
  std::transform(image.pixels.begin(), image.pixels.end(), picture.begin(), [](Rgb c) { return to_vec(cie_lab(c)); });

  std::vector<std::uint8_t> indexes = diffuse(picture, width, height, colours);

  // The error each pixel makes, filtered by the autocorrelation: the squared blurred
  // difference changes by 2 d . filtered[p] + centre |d|^2 when pixel p moves by d.
  const std::vector<float> taps = autocorrelation(blur_kernel());
  const int radius = static_cast<int>(taps.size() / 2);
  const float centre = taps[radius] * taps[radius];
  std::vector<Vec> filtered(picture.size());
  {
    std::vector<Vec> across(picture.size());
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        Vec sum{};
        for (int k = -radius; k <= radius; ++k) {
          const std::ptrdiff_t sx = static_cast<std::ptrdiff_t>(x) + k;
          if (sx < 0 || sx >= static_cast<std::ptrdiff_t>(width)) continue;
          const std::size_t p = y * width + sx;
          for (int c = 0; c < 3; ++c) sum[c] += taps[k + radius] * (colours[indexes[p]][c] - picture[p][c]);
        }
        across[y * width + x] = sum;
      }
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        Vec sum{};
        for (int k = -radius; k <= radius; ++k) {
          const std::ptrdiff_t sy = static_cast<std::ptrdiff_t>(y) + k;
          if (sy < 0 || sy >= static_cast<std::ptrdiff_t>(height)) continue;
          for (int c = 0; c < 3; ++c) sum[c] += taps[k + radius] * across[sy * width + x][c];
        }
        filtered[y * width + x] = sum;
      }
  }

  // Moves pixel (x, y) by `move` and follows it in the filtered error.
  const auto shift = [&](std::size_t x, std::size_t y, const Vec& move) {
    const std::size_t y0 = y >= static_cast<std::size_t>(radius) ? y - radius : 0;
    const std::size_t y1 = std::min(height - 1, y + radius);
    const std::size_t x0 = x >= static_cast<std::size_t>(radius) ? x - radius : 0;
    const std::size_t x1 = std::min(width - 1, x + radius);
    for (std::size_t qy = y0; qy <= y1; ++qy) {
      const float row_tap = taps[qy + radius - y];
      Vec* row = &filtered[qy * width];
      for (std::size_t qx = x0; qx <= x1; ++qx) {
        const float tap = row_tap * taps[qx + radius - x];
        for (int c = 0; c < 3; ++c) row[qx][c] += tap * move[c];
      }
    }
  };
  for (int pass = 0; pass < max_passes; ++pass) {
    std::size_t changes = 0;
    for (std::size_t y = 0; y < height; ++y)
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t p = y * width + x;
        const Vec& here = filtered[p];
        const Vec& now = colours[indexes[p]];
        std::uint8_t best = indexes[p];
        float best_change = 0;
        Vec best_move{};
        for (std::uint8_t i = 0; i < colours.size(); ++i) {
          Vec move;
          float change = 0;
          for (int c = 0; c < 3; ++c) {
            move[c] = colours[i][c] - now[c];
            change += move[c] * (2 * here[c] + centre * move[c]);
          }
          if (change < best_change - 1e-9f) {
            best_change = change;
            best = i;
            best_move = move;
          }
        }
        // Swapping with a neighbour keeps the local average and moves only the pattern.
        std::size_t swap_with = p;
        {
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const std::ptrdiff_t qx = static_cast<std::ptrdiff_t>(x) + dx, qy = static_cast<std::ptrdiff_t>(y) + dy;
              if ((dx == 0 && dy == 0) || qx < 0 || qy < 0 || qx >= static_cast<std::ptrdiff_t>(width) ||
                  qy >= static_cast<std::ptrdiff_t>(height))
                continue;
              const std::size_t q = qy * width + qx;
              if (indexes[q] == indexes[p]) continue;
              const Vec& there = filtered[q];
              const float overlap = centre - taps[radius + dx] * taps[radius + dy];
              Vec move;
              float change = 0;
              for (int c = 0; c < 3; ++c) {
                move[c] = colours[indexes[q]][c] - now[c];
                change += move[c] * (2 * (here[c] - there[c]) + 2 * overlap * move[c]);
              }
              if (change < best_change - 1e-9f) {
                best_change = change;
                best = indexes[q];
                best_move = move;
                swap_with = q;
              }
            }
        }
        if (best == indexes[p]) continue;
        ++changes;
        if (swap_with != p) {
          indexes[swap_with] = indexes[p];
          Vec back;
          for (int c = 0; c < 3; ++c) back[c] = -best_move[c];
          shift(swap_with % width, swap_with / width, back);
        }
        indexes[p] = best;
        shift(x, y, best_move);
      }
    if (changes == 0) break;
  }
  return indexes;
}

}  // namespace pixprep
