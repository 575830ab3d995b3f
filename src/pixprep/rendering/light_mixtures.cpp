#include "pixprep/rendering/light_mixtures.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "pixprep/rendering/display_colours.hpp"

namespace pixprep {

namespace {

using Vec = std::array<double, 3>;

Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double length(const Vec& a) { return std::sqrt(dot(a, a)); }

struct Face {
  Vec normal{};  // outwards, unit length
  double offset = 0;
};

// The faces of the display colours' hull, in opponent light: the edge of what they can mix.
struct Geometry {
  std::array<Vec, 16> points{};
  std::vector<Face> hull;
};

Geometry build_geometry() {
  Geometry g;
  g.points = display_opponent_light();
  const auto& p = g.points;
  for (std::uint8_t a = 0; a < 16; ++a)
    for (std::uint8_t b = a + 1; b < 16; ++b)
      for (std::uint8_t c = b + 1; c < 16; ++c) {
        Vec normal = cross(minus(p[b], p[a]), minus(p[c], p[a]));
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
double reach(const Vec& inside, const Vec& point) {
  double along = 1;
  const Vec direction = minus(point, inside);
  for (const Face& face : geometry().hull) {
    const double towards = dot(face.normal, direction);
    if (towards <= 1e-12) continue;
    along = std::min(along, std::max(0.0, (face.offset - dot(face.normal, inside)) / towards));
  }
  return along;
}

bool in_hull(const Vec& point) {
  return std::all_of(geometry().hull.begin(), geometry().hull.end(),
                     [&](const Face& face) { return dot(face.normal, point) <= face.offset + 1e-9; });
}

Lab lab_of(const Vec& point) { return cie_lab(linear_rgb(point)); }

// The colour the sixteen can mix that looks nearest to `point`: on a line from a grey to it,
// where the line leaves their hull, the grey chosen for the least CIEDE2000.
Vec nearest_mixable(const Vec& point) {
  const Lab want = lab_of(point);
  const auto along_from = [&](double step) {
    const Vec grey{std::clamp(point[0] + step, 0.0, 116.0), 0, 0};
    const double along = reach(grey, point) * (1 - 1e-9);
    return Vec{grey[0] + along * (point[0] - grey[0]), along * point[1], along * point[2]};
  };
  Vec best = along_from(0);
  double best_step = 0, best_difference = ciede2000(want, lab_of(best));
  const auto consider = [&](double step) {
    const Vec candidate = along_from(step);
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

// How far a display colour strays from a colour, as it would stand out among the others of
// its mixture: OKLab with chroma counted twice, as the nearest colour is chosen.
std::array<double, 16> strays(const Vec& point) {
  static const std::array<Lab, 16> colours = [] {
    std::array<Lab, 16> table{};
    for (std::size_t i = 0; i < 16; ++i) table[i] = oklab(display_colours()[i]);
    return table;
  }();
  const Lab want = oklab(linear_rgb(point));
  std::array<double, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) {
    const Lab& c = colours[i];
    const double dl = c.l - want.l, da = c.a - want.a, db = c.b - want.b;
    out[i] = dl * dl + 4 * (da * da + db * db);
  }
  return out;
}

// The shares of the sixteen colours that mix `point` at the least cost (the sum of each
// share times its colour's cost): a linear programme of four equations (three of light, one
// of shares) solved by the two-phase simplex method, ending with Bland's rule, which cannot
// cycle on the many ties the palette's lattice gives. Only the colours in `usable` (a bit for each) take
// part; nothing when those cannot mix the point.
std::optional<std::array<double, 16>> cheapest_mixture(const Vec& point, const std::array<double, 16>& cost,
                                                       std::uint16_t usable) {
  constexpr int rows = 4, colours = 16, columns = colours + rows;  // then the right-hand side
  constexpr double tiny = 1e-10;
  std::array<std::array<double, columns + 1>, rows> t{};
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < colours; ++j)
      if (usable >> j & 1) t[i][j] = i < 3 ? geometry().points[j][i] / 100 : 1.0;
    t[i][columns] = i < 3 ? point[i] / 100 : 1.0;
    if (t[i][columns] < 0)
      for (double& v : t[i]) v = -v;
    t[i][colours + i] = 1;
  }
  std::array<int, rows> basis{colours, colours + 1, colours + 2, colours + 3};
  std::array<double, columns + 1> objective{};
  const auto pivot = [&](int row, int column) {
    const double p = t[row][column];
    for (double& v : t[row]) v /= p;
    for (int i = 0; i < rows; ++i)
      if (i != row && t[i][column] != 0) {
        const double f = t[i][column];
        for (int j = 0; j <= columns; ++j) t[i][j] -= f * t[row][j];
      }
    const double f = objective[column];
    for (int j = 0; j <= columns; ++j) objective[j] -= f * t[row][j];
    basis[row] = column;
  };
  const auto solve = [&](int enterable) {
    for (int guard = 0; guard < 200; ++guard) {
      // The steepest column first, as it takes the fewest steps; Bland's lowest index once a
      // few steps have been taken, as that cannot cycle.
      int entering = -1;
      for (int j = 0; j < enterable; ++j)
        if (objective[j] < -tiny && (entering < 0 || (guard < 16 && objective[j] < objective[entering]))) {
          entering = j;
          if (guard >= 16) break;
        }
      if (entering < 0) return;
      int leaving = -1;
      double ratio = INFINITY;
      for (int i = 0; i < rows; ++i) {
        if (t[i][entering] <= tiny) continue;
        const double r = t[i][columns] / t[i][entering];
        if (r < ratio - tiny || (r < ratio + tiny && leaving >= 0 && basis[i] < basis[leaving])) {
          ratio = r;
          leaving = i;
        }
      }
      if (leaving < 0) return;  // unbounded: cannot happen with shares summing to 1
      pivot(leaving, entering);
    }
  };
  // Phase one: reduced costs of the sum of the stand-in variables.
  for (int j = 0; j <= columns; ++j) {
    objective[j] = 0;
    if (j < colours || j == columns)
      for (int i = 0; i < rows; ++i) objective[j] -= t[i][j];
  }
  solve(colours);
  for (int i = 0; i < rows; ++i)
    if (basis[i] >= colours && t[i][columns] > 1e-9) return std::nullopt;
  // Stand-ins left in the basis at zero are swapped for colours where possible.
  for (int i = 0; i < rows; ++i)
    if (basis[i] >= colours)
      for (int j = 0; j < colours; ++j)
        if (std::abs(t[i][j]) > 1e-7) {
          pivot(i, j);
          break;
        }
  // Phase two: reduced costs of the real cost.
  for (int j = 0; j <= columns; ++j) objective[j] = j < colours ? cost[j] : 0;
  for (int i = 0; i < rows; ++i) {
    const double c = basis[i] < colours ? cost[basis[i]] : 0;
    for (int j = 0; j <= columns; ++j) objective[j] -= c * t[i][j];
  }
  solve(colours);
  std::array<double, 16> shares{};
  for (int i = 0; i < rows; ++i)
    if (basis[i] < colours) shares[basis[i]] = std::max(0.0, t[i][columns]);
  return shares;
}

// The cheapest mixture whose shares are all large enough to show: a colour whose share would
// be too small is left out and the rest of its colours mixed again, so that the light stays
// the point's (dropping the share alone would lose its light: 1.5 % of white darkens a pale
// grey visibly). Where they cannot mix the point, the small share stays, to be dropped later.
std::array<double, 16> showable_mixture(const Vec& point) {
  const std::array<double, 16> cost = strays(point);
  std::uint16_t usable = 0xFFFF;
  std::optional<std::array<double, 16>> shares = cheapest_mixture(point, cost, usable);
  if (!shares) {
    // Only rounding can leave a point of the hull unmixable: then its nearest colour alone.
    std::array<double, 16> nearest{};
    int best = 0;
    for (int i = 1; i < 16; ++i) {
      const Vec a = minus(geometry().points[i], point), b = minus(geometry().points[best], point);
      if (dot(a, a) < dot(b, b)) best = i;
    }
    nearest[best] = 1;
    return nearest;
  }
  // Mixed again only from the colours the cheapest mixture had: others could mix the light
  // too, but not as near (a grey from red and cyan where light grey's share was too small).
  usable = 0;
  for (int i = 0; i < 16; ++i)
    if ((*shares)[i] > 1e-6) usable = static_cast<std::uint16_t>(usable | 1u << i);
  for (int round = 0; round < 4; ++round) {
    std::uint16_t small = 0;
    int smallest = -1;
    for (int i = 0; i < 16; ++i)
      if ((*shares)[i] > 0 && (*shares)[i] < least_share) {
        small = static_cast<std::uint16_t>(small | 1u << i);
        if (smallest < 0 || (*shares)[i] < (*shares)[smallest]) smallest = i;
      }
    if (small == 0) break;
    // All the small ones out at once, or where the rest cannot mix the point, the smallest.
    std::optional<std::array<double, 16>> again = cheapest_mixture(point, cost, static_cast<std::uint16_t>(usable & ~small));
    auto without = static_cast<std::uint16_t>(usable & ~small);
    if (!again && (small & (small - 1)) != 0) {
      without = static_cast<std::uint16_t>(usable & ~(1u << smallest));
      again = cheapest_mixture(point, cost, without);
    }
    if (!again) break;
    usable = without;
    shares = again;
  }
  return *shares;
}

}  // namespace

OpponentLight opponent_light(const LinearRgb& light) {
  const auto [r, g, b] = light;
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  return {116 * y, 500 * (x - y), 200 * (y - z)};
}

LinearRgb linear_rgb(const OpponentLight& light) {
  const double y = light[0] / 116;
  const double x = (light[1] / 500 + y) * 0.95047;
  const double z = (y - light[2] / 200) * 1.08883;
  return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z, -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
          0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

const std::array<OpponentLight, 16>& display_opponent_light() {
  static const std::array<OpponentLight, 16> lights = [] {
    std::array<OpponentLight, 16> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = opponent_light(linear_rgb(display_colours()[i]));
    return table;
  }();
  return lights;
}

namespace {

std::optional<std::uint8_t> display_index_of(Rgb colour) {
  for (std::uint8_t i = 0; i < 16; ++i)
    if (display_colours()[i] == colour) return i;
  return std::nullopt;
}

// A faint tint, which the sixteen could show only as a scattering of some strong colour (a
// yellow dot in fifty on an off-white wall), is shown as the grey it nearly is; tints fade in
// from C* 3 to full at C* 9.
constexpr double faint_chroma = 3, full_chroma = 9;

Vec mixable_light(Rgb colour) {
  Vec point = opponent_light(linear_rgb(colour));
  const Lab seen = cie_lab(colour);
  const double kept = std::clamp((std::hypot(seen.a, seen.b) - faint_chroma) / (full_chroma - faint_chroma), 0.0, 1.0);
  point[1] *= kept;
  point[2] *= kept;
  return in_hull(point) ? point : nearest_mixable(point);
}

// The mixture of the shares that are large enough to show, darkest colour first, so that an
// ordered start puts the lightest where its threshold is highest.
Mixture from_shares(const std::array<double, 16>& shares, double smallest_kept) {
  Mixture mixture;
  double kept = 0;
  for (double share : shares)
    if (share > 0 && share >= smallest_kept) kept += share;
  const auto& lights = display_opponent_light();
  static const std::array<std::uint8_t, 16> darkest_first = [&] {
    std::array<std::uint8_t, 16> order{};
    for (std::uint8_t i = 0; i < 16; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint8_t x, std::uint8_t y) { return lights[x][0] < lights[y][0]; });
    return order;
  }();
  for (std::uint8_t i : darkest_first) {
    if (shares[i] <= 0 || shares[i] < smallest_kept || mixture.count == 4) continue;
    mixture.colours[mixture.count] = i;
    mixture.shares[mixture.count] = static_cast<float>(shares[i] / kept);
    ++mixture.count;
  }
  for (int k = 0; k < mixture.count; ++k)
    for (int c = 0; c < 3; ++c) mixture.light[c] += mixture.shares[k] * lights[mixture.colours[k]][c];
  return mixture;
}

Mixture single(std::uint8_t index) {
  std::array<double, 16> shares{};
  shares[index] = 1;
  return from_shares(shares, least_share);
}

// The shares of `colours` (a few, as a cheapest mixture left them) that mix `point` exactly,
// if they can: least squares on the light with the shares summing to 1, then checked.
std::optional<std::array<double, 16>> shares_among(const std::array<std::uint8_t, 4>& colours, int count,
                                                  const Vec& point, double within = 1e-6) {
  const auto& p = geometry().points;
  std::array<double, 16> shares{};
  if (count == 0) return std::nullopt;
  const Vec base = p[colours[0]];
  const int unknowns = count - 1;
  std::array<Vec, 3> directions{};
  for (int k = 0; k < unknowns; ++k) directions[k] = minus(p[colours[k + 1]], base);
  const Vec want = minus(point, base);
  // Normal equations, at most 3 x 3, by Gaussian elimination.
  std::array<std::array<double, 4>, 3> m{};
  for (int i = 0; i < unknowns; ++i) {
    for (int j = 0; j < unknowns; ++j) m[i][j] = dot(directions[i], directions[j]);
    m[i][3] = dot(directions[i], want);
  }
  for (int i = 0; i < unknowns; ++i) {
    int top = i;
    for (int r = i + 1; r < unknowns; ++r)
      if (std::abs(m[r][i]) > std::abs(m[top][i])) top = r;
    std::swap(m[i], m[top]);
    if (std::abs(m[i][i]) < 1e-12) return std::nullopt;
    for (int r = 0; r < unknowns; ++r)
      if (r != i) {
        const double f = m[r][i] / m[i][i];
        for (int j = i; j < 4; ++j) m[r][j] -= f * m[i][j];
      }
  }
  Vec mixed = base;
  double first = 1;
  for (int k = 0; k < unknowns; ++k) {
    const double share = m[k][3] / m[k][k];
    if (share < -1e-9) return std::nullopt;
    shares[colours[k + 1]] = share;
    first -= share;
    for (int c = 0; c < 3; ++c) mixed[c] += share * directions[k][c];
  }
  if (first < -1e-9 || length(minus(mixed, point)) > within) return std::nullopt;
  shares[colours[0]] = std::max(0.0, first);
  return shares;
}

// The colours with a share in a cheapest mixture, however small (but not rounding's leftovers:
// a grey mixed from greys can also be a grey with red and cyan at shares of 1e-12).
int colours_with_shares(const std::array<double, 16>& shares, std::array<std::uint8_t, 4>& colours) {
  int count = 0;
  for (std::uint8_t i = 0; i < 16 && count < 4; ++i)
    if (shares[i] > 1e-6) colours[count++] = i;
  return count;
}

}  // namespace

Mixture mixture_for(Rgb colour) {
  if (const auto index = display_index_of(colour)) return single(*index);
  const Vec point = mixable_light(colour);
  return from_shares(showable_mixture(point), least_share);
}

namespace {

std::size_t slot_of(std::uint32_t key, std::size_t slots) {
  return static_cast<std::size_t>((key * 2654435761u) >> 8) & (slots - 1);
}

}  // namespace

std::uint32_t MixtureCache::number_of(Rgb colour) {
  const std::uint32_t key = (std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b) + 1;
  std::size_t slot = slot_of(key, keys_.size());
  while (keys_[slot] != 0) {
    if (keys_[slot] == key) return numbers_[slot];
    slot = (slot + 1) & (keys_.size() - 1);
  }
  keys_[slot] = key;
  numbers_[slot] = static_cast<std::uint32_t>(mixtures_.size());
  mixtures_.push_back(work_out(colour));
  if (mixtures_.size() * 2 > keys_.size()) grow();
  return static_cast<std::uint32_t>(mixtures_.size() - 1);
}

void MixtureCache::grow() {
  std::vector<std::uint32_t> keys(keys_.size() * 2), numbers(keys_.size() * 2);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == 0) continue;
    std::size_t slot = slot_of(keys_[i], keys.size());
    while (keys[slot] != 0) slot = (slot + 1) & (keys.size() - 1);
    keys[slot] = keys_[i];
    numbers[slot] = numbers_[i];
  }
  keys_ = std::move(keys);
  numbers_ = std::move(numbers);
}

Mixture MixtureCache::work_out(Rgb colour) {
  if (const auto index = display_index_of(colour)) return single(*index);
  // The colours the middle of this colour's neighbourhood mixes from, found once.
  const std::uint32_t key = std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
  const std::uint32_t near_key = key >> 2 & 0x3F3F3F;
  auto near = near_.find(near_key);
  if (near == near_.end()) {
    const Rgb middle{static_cast<std::uint8_t>((colour.r & 0xFC) + 2), static_cast<std::uint8_t>((colour.g & 0xFC) + 2),
                     static_cast<std::uint8_t>((colour.b & 0xFC) + 2)};
    const Vec point = mixable_light(middle);
    Near entry;
    entry.count = colours_with_shares(showable_mixture(point), entry.colours);
    near = near_.emplace(near_key, entry).first;
  }
  const Vec point = mixable_light(colour);
  std::optional<std::array<double, 16>> shares = shares_among(near->second.colours, near->second.count, point);
  const auto too_small = [](double share) { return share > 1e-9 && share < least_share; };
  if (shares && std::any_of(shares->begin(), shares->end(), too_small)) {
    // A colour too small a share to show: the others mix what they can of the light, by
    // least squares, if that comes within a tenth of a unit of lightness (about 0.1 L*).
    Near fewer;
    for (int k = 0; k < near->second.count; ++k)
      if (!too_small((*shares)[near->second.colours[k]])) fewer.colours[fewer.count++] = near->second.colours[k];
    shares = shares_among(fewer.colours, fewer.count, point, 0.1);
    if (shares && std::any_of(shares->begin(), shares->end(), too_small)) shares.reset();
  }
  if (!shares) shares = showable_mixture(point);
  return from_shares(*shares, least_share);
}

}  // namespace pixprep
