// A peer for the quality benchmark: serpentine Jarvis-Judice-Ninke error diffusion done in
// linear light, the strongest plain error diffusion we know of for a small fixed palette.
// Errors are carried in linear RGB (what adds up when pixels blur together); each pixel takes
// the palette colour nearest to what it is asked for by distance in linearised CIE Lab
// (116 Y, 500 (X - Y), 200 (Y - Z), white-normalised), which weighs the channels as the eye
// does while staying linear in light.
//
//   jjn_linear PALETTE.ppm IN.ppm OUT.ppm      (binary PPMs, 8 bits a channel)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::array<unsigned char, 3>> pixels;
};

bool skip_space_and_comments(std::istream& in) {
  while (in) {
    const int c = in.peek();
    if (c == '#') {
      std::string line;
      std::getline(in, line);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      return true;
    }
  }
  return false;
}

bool read_ppm(const char* name, Picture& picture) {
  std::ifstream in(name, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic;
  if (magic != "P6") return false;
  skip_space_and_comments(in);
  in >> picture.width;
  skip_space_and_comments(in);
  in >> picture.height;
  skip_space_and_comments(in);
  in >> maximum;
  in.get();
  if (!in || maximum != 255 || picture.width <= 0 || picture.height <= 0) return false;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  in.read(reinterpret_cast<char*>(picture.pixels.data()), static_cast<std::streamsize>(picture.pixels.size() * 3));
  return static_cast<bool>(in);
}

double to_linear(unsigned char v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Vec opponent(const Vec& rgb) {
  const double x = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
  const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
  const double z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
  return {116 * y, 500 * (x - y), 200 * (y - z)};
}

}  // namespace

int main(int argc, char** argv) {
  Picture palette, picture;
  if (argc != 4 || !read_ppm(argv[1], palette) || !read_ppm(argv[2], picture)) {
    std::cerr << "usage: jjn_linear PALETTE.ppm IN.ppm OUT.ppm (binary PPMs)\n";
    return 2;
  }
  std::vector<Vec> colours, seen;
  for (const auto& p : palette.pixels) {
    colours.push_back({to_linear(p[0]), to_linear(p[1]), to_linear(p[2])});
    seen.push_back(opponent(colours.back()));
  }
  const int width = picture.width, height = picture.height;
  std::vector<Vec> light(picture.pixels.size());
  for (std::size_t i = 0; i < light.size(); ++i)
    for (int c = 0; c < 3; ++c) light[i][c] = to_linear(picture.pixels[i][c]);
  // Jarvis, Judice and Ninke's weights over the next two rows, out of 48.
  constexpr int weights[3][5] = {{0, 0, 0, 7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}};
  std::vector<std::array<unsigned char, 3>> out(light.size());
  for (int y = 0; y < height; ++y) {
    const bool leftwards = y % 2 == 1;
    for (int step = 0; step < width; ++step) {
      const int x = leftwards ? width - 1 - step : step;
      Vec want = light[static_cast<std::size_t>(y) * width + x];
      for (double& v : want) v = std::clamp(v, 0.0, 1.0);
      const Vec want_seen = opponent(want);
      std::size_t best = 0;
      double best_distance = INFINITY;
      for (std::size_t i = 0; i < colours.size(); ++i) {
        double d = 0;
        for (int c = 0; c < 3; ++c) d += (want_seen[c] - seen[i][c]) * (want_seen[c] - seen[i][c]);
        if (d < best_distance) {
          best_distance = d;
          best = i;
        }
      }
      out[static_cast<std::size_t>(y) * width + x] = palette.pixels[best];
      for (int dy = 0; dy <= 2; ++dy)
        for (int k = -2; k <= 2; ++k) {
          const int weight = weights[dy][k + 2];
          const int tx = leftwards ? x - k : x + k, ty = y + dy;
          if (weight == 0 || tx < 0 || tx >= width || ty >= height) continue;
          Vec& target = light[static_cast<std::size_t>(ty) * width + tx];
          for (int c = 0; c < 3; ++c) target[c] += (want[c] - colours[best][c]) * weight / 48.0;
        }
    }
  }
  std::ofstream file(argv[3], std::ios::binary);
  file << "P6\n" << width << " " << height << "\n255\n";
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * 3));
  return file ? 0 : 1;
}
