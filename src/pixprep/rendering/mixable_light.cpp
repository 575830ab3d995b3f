#include "pixprep/rendering/mixable_light.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pixprep {

namespace {

OpponentLight cross(const OpponentLight& a, const OpponentLight& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const OpponentLight& a) { return std::sqrt(dot(a, a)); }

struct Face {
  OpponentLight normal{};  // outwards, unit length
  double offset = 0;
};

// The faces of the display colours' hull, in opponent light: the edge of what they can mix.
struct Geometry {
  std::array<OpponentLight, 16> points{};
  std::vector<Face> hull;
};

Geometry build_geometry() {
  Geometry g;
  g.points = display_opponent_light();
  const auto& p = g.points;
  for (std::uint8_t a = 0; a < 16; ++a)
    for (std::uint8_t b = a + 1; b < 16; ++b)
      for (std::uint8_t c = b + 1; c < 16; ++c) {
        OpponentLight normal = cross(minus(p[b], p[a]), minus(p[c], p[a]));
        const double size = length(normal);
        if (size < 1e-6) continue;
        for (double& v : normal) v /= size;
        const double offset = dot(normal, p[a]);
        bool below = true, above = true;
        for (std::uint8_t k = 0; k < 16; ++k) {
          const double side = dot(normal, p[k]) - offset;
          below = below && side <= 1e-9;
          above = above && side >= -1e-9;
        }
        if (below) g.hull.push_back({normal, offset});
        if (above) g.hull.push_back({{-normal[0], -normal[1], -normal[2]}, -offset});
      }
  return g;
}

const Geometry& geometry() {
  static const Geometry g = build_geometry();
  return g;
}

// How far along the line from `inside` to `point` the hull is left (1: not at all).
double reach(const OpponentLight& inside, const OpponentLight& point) {
  double along = 1;
  const OpponentLight direction = minus(point, inside);
  for (const Face& face : geometry().hull) {
    const double towards = dot(face.normal, direction);
    if (towards <= 1e-12) continue;
    along = std::min(along, std::max(0.0, (face.offset - dot(face.normal, inside)) / towards));
  }
  return along;
}

bool in_hull(const OpponentLight& point) {
  return std::all_of(geometry().hull.begin(), geometry().hull.end(),
                     [&](const Face& face) { return dot(face.normal, point) <= face.offset + 1e-9; });
}

Lab lab_of(const OpponentLight& point) { return cie_lab(linear_rgb(point)); }

// The colour the sixteen can mix that looks nearest to `point`: on a line from a grey to it,
// where the line leaves their hull, the grey chosen for the least CIEDE2000.
OpponentLight nearest_mixable(const OpponentLight& point) {
  const Lab want = lab_of(point);
  const auto along_from = [&](double step) {
    const OpponentLight grey{std::clamp(point[0] + step, 0.0, 116.0), 0, 0};
    const double along = reach(grey, point) * (1 - 1e-9);
    return OpponentLight{grey[0] + along * (point[0] - grey[0]), along * point[1], along * point[2]};
  };
  OpponentLight best = along_from(0);
  double best_step = 0, best_difference = ciede2000(want, lab_of(best));
  const auto consider = [&](double step) {
    const OpponentLight candidate = along_from(step);
    const double difference = ciede2000(want, lab_of(candidate));
    if (difference < best_difference - 1e-9) {
      best_difference = difference;
      best = candidate;
      best_step = step;
    }
  };
  for (double step = -40; step <= 40; step += 8) consider(step);
  for (double width : {4.0, 2.0, 1.0, 0.5}) {
    const double around = best_step;
    consider(around - width);
    consider(around + width);
  }
  return best;
}

// A faint tint, which the sixteen could show only as a scattering of some strong colour (a
// yellow dot in fifty on an off-white wall), is shown as the grey it nearly is; tints fade in
// from C* 3 to full at C* 9.
constexpr double faint_chroma = 3, full_chroma = 9;

}  // namespace

OpponentLight mixable_light(Rgb colour) {
  OpponentLight point = opponent_light(linear_rgb(colour));
  const Lab seen = cie_lab(colour);
  const double kept = std::clamp((std::hypot(seen.a, seen.b) - faint_chroma) / (full_chroma - faint_chroma), 0.0, 1.0);
  point[1] *= kept;
  point[2] *= kept;
  return in_hull(point) ? point : nearest_mixable(point);
}

}  // namespace pixprep
